// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writes what a copy puts, front to back, while the copy goes on: threads of their own each write
// another block of a small ring of aligned buffers, in the order the blocks were handed over, so
// several are in flight; at most the ring's depth is outstanding. The first failure is kept and
// given back by every later call, and no block handed over after it is written.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/os_result.h"
#include "platform/transfer/positioned_transfers.h"
#include "platform/transfer/ring_shape.h"
#include "platform/transfer/ring_slot.h"
#include "platform/transfer/ring_workers.h"
#include "platform/transfer/zero_runs.h"

namespace transfer {

class WriteBehindRing {
 public:
  // Where zeros are skipped by whole aligned MiBs, what is put must not be built in the ring
  // (space): a write is never split there, and the blocks would not end on whole MiBs.
  WriteBehindRing(std::unique_ptr<PositionedTransfers> transfers, std::uint64_t from, ZeroSkip skip, StreamShape shape);
  ~WriteBehindRing();
  WriteBehindRing(const WriteBehindRing&) = delete;
  WriteBehindRing& operator=(const WriteBehindRing&) = delete;

  // Where the next put goes.
  [[nodiscard]] std::uint64_t position() const { return position_; }
  // Takes bytes for the position on; the first failure of what was put before, if any.
  platform::Status put(const void* data, std::size_t bytes);
  // Room for up to bytes (at most kSpaceRoom) at the position, inside the ring: filled there and
  // taken with commit, they are written without a copy. Waits for a free block. Good until the
  // next put, commit or finish.
  void* space(std::size_t bytes);
  // Takes bytes, built in the room space gave, for the position on; the first failure of what was
  // put before, if any.
  platform::Status commit(std::size_t bytes);
  // Writes everything put and waits until it is written: the first failure, if any.
  platform::Status finish();
  // Gives up what was put and is not written yet: nothing more is written, and the writes in
  // flight are cancelled where the platform can, and waited for. Nothing is written once this
  // returns. A job that stops without storing its data ends at once so, instead of waiting for a
  // slow or dead device to take the whole ring.
  void abandon();
  // Safe from any thread, also while the copy waits in put, space, commit or finish: that call and
  // every later one give the ring's failure at once (the cancel's code where none came before),
  // what is outstanding is given up, and the writes in flight are asked to end, not waited for.
  void cancel();

 private:
  void writeBlocks();
  void stopWorkers(bool cancel);
  platform::ErrorCode writeSlot(const RingSlot& slot);
  platform::ErrorCode writeRun(const std::byte* data, std::uint64_t offset, std::size_t bytes);
  // The block the copy fills, free and its own from here on; none once the ring is given up.
  RingSlot* hold();
  void handOver();

  std::unique_ptr<PositionedTransfers> transfers_;
  ZeroSkip skip_;
  std::size_t block_;
  std::vector<RingSlot> slots_;
  std::uint64_t position_;
  std::size_t putting_ = 0;  // the slot the copy fills
  bool holding_ = false;     // that slot is free and the copy's until it is handed over
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  std::atomic<platform::ErrorCode> failure_{platform::kSuccess};
  std::size_t outstanding_ = 0;         // slots handed over and not yet written
  std::size_t next_ = 0;                // the slot the workers write next, in the order handed over
  std::atomic<bool> abandoned_{false};  // what is outstanding is never written (set under mutex_)
  RingWorkers workers_{*transfers_};    // last: the threads end before the members they use
};

}  // namespace transfer
