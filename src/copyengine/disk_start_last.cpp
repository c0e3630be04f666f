// SPDX-License-Identifier: GPL-3.0-or-later
#include "copyengine/disk_start_last.h"

#include <algorithm>
#include <cstring>

namespace copyengine {

using platform::Result;

Result<std::size_t> DiskStartLast::readAt(std::uint64_t offset, void* buffer, std::size_t bytes) {
  Result<std::size_t> read = disk_->readAt(offset, buffer, bytes);
  if (!read.ok()) return read;
  // What is held is newer than what the disk has there; a later hold over an earlier one wins.
  auto* out = static_cast<std::uint8_t*>(buffer);
  for (const Held& held : held_) {
    const std::uint64_t from = std::max(held.offset, offset);
    const std::uint64_t to = std::min(held.offset + held.bytes.size(), offset + read.value);
    if (from < to) {
      std::memcpy(out + (from - offset), held.bytes.data() + (from - held.offset), static_cast<std::size_t>(to - from));
    }
  }
  return read;
}

Result<std::size_t> DiskStartLast::writeAt(std::uint64_t offset, const void* buffer, std::size_t bytes) {
  const auto* in = static_cast<const std::uint8_t*>(buffer);
  std::size_t below = 0;
  if (offset < kHeldBytes) {
    // Only what the disk has room for is held, as a write there would take only that much.
    const Result<std::uint64_t> length = disk_->length();
    if (!length.ok()) return Result<std::size_t>::failure(length.error);
    const std::uint64_t end = std::min(kHeldBytes, length.value);
    if (offset >= end) return disk_->writeAt(offset, buffer, bytes);
    below = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, end - offset));
    held_.push_back({offset, std::vector<std::uint8_t>(in, in + below)});
    if (below == bytes || end < kHeldBytes) return Result<std::size_t>::success(below);
  }
  const Result<std::size_t> written = disk_->writeAt(offset + below, in + below, bytes - below);
  if (!written.ok()) return written;
  return Result<std::size_t>::success(below + written.value);
}

platform::Status DiskStartLast::flush() {
  for (const Held& held : held_) {
    const Result<std::size_t> written = disk_->writeAt(held.offset, held.bytes.data(), held.bytes.size());
    if (!written.ok()) return written.error;
    if (written.value != held.bytes.size()) return platform::kErrorIncompleteWrite;
  }
  held_.clear();
  return disk_->flush();
}

}  // namespace copyengine
