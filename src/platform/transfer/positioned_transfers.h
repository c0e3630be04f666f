// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a transfer ring asks of its platform: one positioned read or write at a time (the offset
// travels with the call, so the ring's threads share no file pointer), the cancel of a transfer
// another thread has in flight, and the system's codes for what the ring meets itself. One hook
// serves one ring; its calls come from the ring's worker threads, several at once.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/os_result.h"
#include "platform/transfer/ring_shape.h"

namespace transfer {

// What one transfer moved: bytes, or the system's code for its failure.
struct Moved {
  std::size_t bytes = 0;
  platform::ErrorCode error = platform::kSuccess;
};

// How another thread cancels the transfer one worker has in flight. A cancel that comes between
// two transfers cancels nothing.
class InFlightCancel {
 public:
  InFlightCancel() = default;
  virtual ~InFlightCancel() = default;
  InFlightCancel(const InFlightCancel&) = delete;
  InFlightCancel& operator=(const InFlightCancel&) = delete;
  virtual void cancel() = 0;
};

class PositionedTransfers {
 public:
  PositionedTransfers() = default;
  virtual ~PositionedTransfers() = default;
  PositionedTransfers(const PositionedTransfers&) = delete;
  PositionedTransfers& operator=(const PositionedTransfers&) = delete;

  // Reads up to bytes at offset into into: how many came, 0 at the end of the data.
  virtual Moved read(std::byte* into, std::size_t bytes, std::uint64_t offset) = 0;
  // Writes up to bytes at offset: how many went.
  virtual Moved write(const std::byte* data, std::size_t bytes, std::uint64_t offset) = 0;
  // A run of bytes at offset is written whole: what must follow it (a buffered write's
  // write-out), and the failure that meets.
  virtual platform::ErrorCode afterWrite(std::uint64_t /*offset*/, std::size_t /*bytes*/) { return platform::kSuccess; }
  // Called on each worker's own thread before its first transfer: how another thread cancels what
  // this one has in flight. None where a transfer in flight cannot be cancelled: it is waited for.
  virtual std::unique_ptr<InFlightCancel> cancelOfThisThread() { return nullptr; }
  // The code of a transfer given up by a cancel, and of a write that moved nothing (no room).
  [[nodiscard]] virtual platform::ErrorCode cancelledCode() const = 0;
  [[nodiscard]] virtual platform::ErrorCode noProgressCode() const = 0;
  // How a block's memory is aligned, and a hint once it is made (huge pages).
  [[nodiscard]] virtual std::size_t bufferAlignment(std::size_t /*bytes*/) const { return kTransferAlignment; }
  virtual void adviseBuffer(std::byte* /*data*/, std::size_t /*bytes*/) {}
};

}  // namespace transfer
