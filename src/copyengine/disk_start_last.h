// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A whole disk restored so that it never shows a partition table before the restore completed.
// Before the body, the disk's first and last MiB are zeroed and stored: the first holds the
// partition table (MBR, GPT header), the last the GPT's backup, which firmware and tools restore
// from when the first is gone. Writes below 1 MiB are then held here, reported as done, and reach
// the disk at the final flush in one write, after the body and its own flush. A restore that fails
// or is cancelled leaves both ends blank, never an old or new table over half-written partitions;
// and a system that mounts what a new table shows (Windows) sees it only once the rest is there.
// Reads see what is held until it is written.
#include <cstdint>
#include <memory>
#include <utility>

#include "platform/device_io.h"

namespace copyengine {

class DiskStartLast final : public platform::BlockHandle {
 public:
  static constexpr std::uint64_t kHeldBytes = std::uint64_t{1} << 20;
  static constexpr std::uint64_t kBlankedEndBytes = std::uint64_t{1} << 20;

  explicit DiskStartLast(platform::BlockHandlePtr disk) : disk_(std::move(disk)) {}

  // Zeros the disk's first and last MiB (all of a smaller disk) and stores them. Once, before the
  // body is written.
  platform::Status blankEnds();

  platform::Result<std::uint32_t> bytesPerSector() override { return disk_->bytesPerSector(); }
  platform::Result<std::uint64_t> length() override { return disk_->length(); }
  platform::Result<std::uint32_t> diskNumber() override { return disk_->diskNumber(); }
  platform::Status lock() override { return disk_->lock(); }
  platform::Status dismount() override { return disk_->dismount(); }
  platform::Result<std::size_t> readAt(std::uint64_t offset, void* buffer, std::size_t bytes) override;
  platform::Result<std::size_t> writeAt(std::uint64_t offset, const void* buffer, std::size_t bytes) override;
  // The disk's, past what is held: what is held keeps a copy of its own.
  void* writeSpace(std::uint64_t offset, std::size_t bytes) override {
    return offset >= heldBytes_ && heldBytes_ > 0 ? disk_->writeSpace(offset, bytes) : nullptr;
  }
  // Stores the body, then writes what is held in one write, then stores that.
  platform::Status flush() override;
  [[nodiscard]] bool readsBackInPlace() const override { return disk_->readsBackInPlace(); }
  void cancelOn(std::shared_ptr<platform::CancelToken> token) override { disk_->cancelOn(std::move(token)); }
  void completed() override {
    completed_ = true;
    disk_->completed();
  }
  // A restore that did not complete blanks again whatever its writes reached of either end (an
  // image that ran past the disk, a failure after the start was written), then closes.
  platform::Status close() override;

 private:
  struct AlignedFree {
    void operator()(std::uint8_t* p) const;
  };
  using AlignedBytes = std::unique_ptr<std::uint8_t, AlignedFree>;
  // Zeros in memory aligned for direct transfers.
  static AlignedBytes alignedZeros(std::uint64_t bytes);
  // Sizes the held room to the disk: the first MiB, or the whole of a smaller disk.
  platform::Status prepareHeld();
  // Where the blanked last MiB starts (after the first on a disk smaller than 2 MiB).
  [[nodiscard]] std::uint64_t endFrom() const;
  // Zeros the disk's first MiB, or its last.
  platform::Status blankStart();
  platform::Status blankEnd();

  platform::BlockHandlePtr disk_;
  AlignedBytes held_;  // zeros where the copy wrote nothing
  std::uint64_t heldBytes_ = 0;
  bool holding_ = false;  // something was held since the last flush wrote it
  std::uint64_t length_ = 0;
  bool startWritten_ = false;  // the held start reached the disk
  bool endWritten_ = false;    // a write of the body reached the last MiB
  bool completed_ = false;
};

}  // namespace copyengine
