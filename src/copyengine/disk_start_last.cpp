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
  length_ = length.value;
  heldBytes_ = std::min(kHeldBytes, length.value);
  held_ = alignedZeros(heldBytes_);
  return platform::kSuccess;
}

std::uint64_t DiskStartLast::endFrom() const {
  // The last MiB starts on a sector boundary (lengths and 1 MiB are whole sectors); on a disk
  // smaller than 2 MiB it is what follows the first.
  return std::max(heldBytes_, length_ - std::min(kBlankedEndBytes, length_));
}

DiskStartLast::AlignedBytes DiskStartLast::alignedZeros(std::uint64_t bytes) {
  const auto size = static_cast<std::size_t>(std::max<std::uint64_t>(bytes, 1));
  AlignedBytes zeros(static_cast<std::uint8_t*>(::operator new[](size, std::align_val_t{kBufferAlignment})));
  std::memset(zeros.get(), 0, size);
  return zeros;
}

platform::Status DiskStartLast::blankStart() {
  // The held room holds the image's start by now: zeros of their own.
  const AlignedBytes zeros = alignedZeros(heldBytes_);
  return writeWhole(*disk_, 0, zeros.get(), static_cast<std::size_t>(heldBytes_));
}

platform::Status DiskStartLast::blankEnd() {
  const AlignedBytes zeros = alignedZeros(heldBytes_);
  for (std::uint64_t at = endFrom(); at < length_;) {
    const auto piece = static_cast<std::size_t>(std::min(heldBytes_, length_ - at));
    if (const platform::Status last = writeWhole(*disk_, at, zeros.get(), piece); !last.ok()) return last;
    at += piece;
  }
  return platform::kSuccess;
}

platform::Status DiskStartLast::blankEnds() {
  if (const platform::Status prepared = prepareHeld(); !prepared.ok()) return prepared;
  if (heldBytes_ == 0) return platform::kSuccess;
  if (const platform::Status first = blankStart(); !first.ok()) return first;
  if (const platform::Status last = blankEnd(); !last.ok()) return last;
  return disk_->flush();
}

platform::Status DiskStartLast::close() {
  if (!completed_ && (startWritten_ || endWritten_)) {
    // Best effort: a disk that fails its writes keeps what it has, and the job has failed already.
    bool blanked = !startWritten_ || blankStart().ok();
    blanked = (!endWritten_ || blankEnd().ok()) && blanked;
    if (blanked) static_cast<void>(disk_->flush());
  }
  return disk_->close();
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
  // Marked before the write: a write that fails may still have reached the disk in part.
  if (offset + bytes > endFrom()) endWritten_ = true;
  const Result<std::size_t> written = disk_->writeAt(offset + below, in + below, bytes - below);
  if (!written.ok()) return written;
  return Result<std::size_t>::success(below + written.value);
}

platform::Status DiskStartLast::flush() {
  if (!holding_) return disk_->flush();
  if (const platform::Status body = disk_->flush(); !body.ok()) return body;
  startWritten_ = true;
  if (const platform::Status start = writeWhole(*disk_, 0, held_.get(), static_cast<std::size_t>(heldBytes_));
      !start.ok()) {
    return start;
  }
  holding_ = false;  // from now on the disk answers for itself
  return disk_->flush();
}

}  // namespace copyengine
