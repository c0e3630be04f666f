// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A whole disk written with its first MiB last. The first MiB holds the partition table and the
// gap before the first partition; written first, it lets a system that mounts what it finds
// (Windows) mount the new file systems while the rest of the disk is still being written, and the
// writes that follow then fail. So writes below 1 MiB are held here, reported as done, and reach
// the disk at the flush, after everything else. Reads see what is held. A disk closed without a
// flush (a failed or cancelled copy) never gets the held bytes: its old partition table stays.
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/device_io.h"

namespace copyengine {

class DiskStartLast final : public platform::BlockHandle {
 public:
  static constexpr std::uint64_t kHeldBytes = std::uint64_t{1} << 20;

  explicit DiskStartLast(platform::BlockHandlePtr disk) : disk_(std::move(disk)) {}

  platform::Result<std::uint32_t> bytesPerSector() override { return disk_->bytesPerSector(); }
  platform::Result<std::uint64_t> length() override { return disk_->length(); }
  platform::Result<std::uint32_t> diskNumber() override { return disk_->diskNumber(); }
  platform::Status lock() override { return disk_->lock(); }
  platform::Status dismount() override { return disk_->dismount(); }
  platform::Result<std::size_t> readAt(std::uint64_t offset, void* buffer, std::size_t bytes) override;
  platform::Result<std::size_t> writeAt(std::uint64_t offset, const void* buffer, std::size_t bytes) override;
  // The disk's, past what is held: what is held keeps a copy of its own.
  void* writeSpace(std::uint64_t offset, std::size_t bytes) override {
    return offset >= kHeldBytes ? disk_->writeSpace(offset, bytes) : nullptr;
  }
  // Writes what was held, in the order it was written, then stores everything.
  platform::Status flush() override;
  platform::Status close() override { return disk_->close(); }

 private:
  struct Held {
    std::uint64_t offset;
    std::vector<std::uint8_t> bytes;
  };
  platform::BlockHandlePtr disk_;
  // In the order written; a copy writes each place once, so this stays within the first MiB.
  std::vector<Held> held_;
};

}  // namespace copyengine
