// SPDX-License-Identifier: GPL-3.0-or-later
#include "copyengine/disk_start_last.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace copyengine {

using platform::Result;

namespace {

// Raw devices take buffers aligned to their sectors; a page covers every sector size listed.
constexpr std::size_t kBufferAlignment = 4096;

// Writes the whole of a buffer at offset; a partial write is a failure.
platform::Status writeWhole(platform::BlockHandle& disk, std::uint64_t offset, const std::uint8_t* data,
                            std::size_t bytes) {
  const Result<std::size_t> written = disk.writeAt(offset, data, bytes);
  if (!written.ok()) return written.error;
  if (written.value != bytes) return platform::kErrorIncompleteWrite;
  return platform::kSuccess;
}

}  // namespace

void DiskStartLast::AlignedFree::operator()(std::uint8_t* p) const {
  ::operator delete[](p, std::align_val_t{kBufferAlignment});
}

platform::Status DiskStartLast::prepareHeld() {
  if (held_) return platform::kSuccess;
  const Result<std::uint64_t> length = disk_->length();
  if (!length.ok()) return length.error;
  heldBytes_ = std::min(kHeldBytes, length.value);
  const auto bytes = static_cast<std::size_t>(std::max<std::uint64_t>(heldBytes_, 1));
  held_.reset(static_cast<std::uint8_t*>(::operator new[](bytes, std::align_val_t{kBufferAlignment})));
  std::memset(held_.get(), 0, bytes);
  return platform::kSuccess;
}

platform::Status DiskStartLast::blankEnds() {
  if (const platform::Status prepared = prepareHeld(); !prepared.ok()) return prepared;
  const Result<std::uint64_t> length = disk_->length();
  if (!length.ok()) return length.error;
  if (heldBytes_ == 0) return platform::kSuccess;
  // The held room is all zeros until the copy writes into it: it is the zeros written here.
  if (const platform::Status first = writeWhole(*disk_, 0, held_.get(), static_cast<std::size_t>(heldBytes_));
      !first.ok()) {
    return first;
  }
  // The last MiB starts on a sector boundary (lengths and 1 MiB are whole sectors); on a disk
  // smaller than 2 MiB it is what follows the first.
  const std::uint64_t from = std::max(heldBytes_, length.value - std::min(kBlankedEndBytes, length.value));
  for (std::uint64_t at = from; at < length.value;) {
    const auto piece = static_cast<std::size_t>(std::min(heldBytes_, length.value - at));
    if (const platform::Status last = writeWhole(*disk_, at, held_.get(), piece); !last.ok()) return last;
    at += piece;
  }
  return disk_->flush();
}

Result<std::size_t> DiskStartLast::readAt(std::uint64_t offset, void* buffer, std::size_t bytes) {
  Result<std::size_t> read = disk_->readAt(offset, buffer, bytes);
  if (!read.ok() || !holding_) return read;
  // What is held is newer than what the disk has there.
  const std::uint64_t to = std::min<std::uint64_t>(heldBytes_, offset + read.value);
  if (offset < to) {
    std::memcpy(static_cast<std::uint8_t*>(buffer), held_.get() + offset, static_cast<std::size_t>(to - offset));
  }
  return read;
}

Result<std::size_t> DiskStartLast::writeAt(std::uint64_t offset, const void* buffer, std::size_t bytes) {
  if (const platform::Status prepared = prepareHeld(); !prepared.ok()) return Result<std::size_t>::failure(prepared);
  const auto* in = static_cast<const std::uint8_t*>(buffer);
  std::size_t below = 0;
  if (offset < heldBytes_) {
    // Only what the disk has room for is held, as a write there would take only that much.
    below = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, heldBytes_ - offset));
    std::memcpy(held_.get() + offset, in, below);
    holding_ = true;
    if (below == bytes || heldBytes_ < kHeldBytes) return Result<std::size_t>::success(below);
  }
  const Result<std::size_t> written = disk_->writeAt(offset + below, in + below, bytes - below);
  if (!written.ok()) return written;
  return Result<std::size_t>::success(below + written.value);
}

platform::Status DiskStartLast::flush() {
  if (!holding_) return disk_->flush();
  if (const platform::Status body = disk_->flush(); !body.ok()) return body;
  if (const platform::Status start = writeWhole(*disk_, 0, held_.get(), static_cast<std::size_t>(heldBytes_));
      !start.ok()) {
    return start;
  }
  holding_ = false;  // from now on the disk answers for itself
  return disk_->flush();
}

}  // namespace copyengine
