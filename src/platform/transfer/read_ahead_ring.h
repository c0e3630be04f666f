// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reads a range front to back ahead of a copy: threads of their own read large blocks into a small
// ring of aligned buffers, several in flight at once, at most the ring's depth ahead of the copy,
// while the copy takes its chunks from the ring in order. The blocks are aligned in memory and,
// from the first block's end on, in position. Where a read failed the stream ends: the copy reads
// that part itself and meets the failure (or not) at its own chunk. Its end cancels the reads still
// in flight, where the platform can.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/transfer/positioned_transfers.h"
#include "platform/transfer/ring_shape.h"
#include "platform/transfer/ring_slot.h"
#include "platform/transfer/ring_workers.h"

namespace transfer {

// How the last block's read meets the end of the data.
enum class ReadEnd {
  // Every block asks for a whole block; the data ends where a read comes back short (a descriptor
  // stops at the end by itself).
  ShortRead,
  // The last block asks for nothing past the end (a device, whose reads past it fail).
  Exact,
  // The last block asks for whole aligned sectors and nothing more is asked once the data is in (a
  // file read past the system's cache, which refuses a read at its unaligned end).
  AlignedUp,
};

class ReadAheadRing {
 public:
  ReadAheadRing(std::unique_ptr<PositionedTransfers> transfers, std::uint64_t from, std::uint64_t end, ReadEnd rule,
                StreamShape shape);
  ~ReadAheadRing();
  ReadAheadRing(const ReadAheadRing&) = delete;
  ReadAheadRing& operator=(const ReadAheadRing&) = delete;

  // Where the next take starts, and where the data ends.
  [[nodiscard]] std::uint64_t position() const { return position_; }
  [[nodiscard]] std::uint64_t end() const { return end_; }
  // Copies bytes from the position on into buffer: how many. Fewer where the stream ends: at the
  // end of the data, or where a read failed; the caller reads the rest itself.
  std::size_t take(void* buffer, std::size_t bytes);
  // Safe from any thread, also while the copy waits in take: the stream ends where the copy is
  // (that take and every later one give what they have at once and no more), and the reads in
  // flight are asked to end, not waited for. The copy then reads the rest itself, and meets its
  // own cancel.
  void cancel();

 private:
  void readBlocks();
  void stopWorkers();
  // Where block index starts, and how many bytes its read asks for (0 past the end).
  [[nodiscard]] std::uint64_t blockOffset(std::uint64_t index) const;
  [[nodiscard]] std::size_t blockBytes(std::uint64_t index) const;

  std::unique_ptr<PositionedTransfers> transfers_;
  std::uint64_t end_;
  ReadEnd rule_;
  std::size_t block_;
  std::uint64_t from_;
  std::vector<RingSlot> slots_;
  std::uint64_t position_;
  std::uint64_t taking_ = 0;  // the block the copy takes from
  bool holding_ = false;      // that block is filled and the copy's until it is used up
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  std::atomic<bool> cancelled_{false};                                  // set under mutex_
  std::uint64_t issued_ = 0;                                            // blocks a worker has claimed
  std::uint64_t endBlock_ = std::numeric_limits<std::uint64_t>::max();  // no block from here on is taken
  RingWorkers workers_{*transfers_};  // last: the threads end before the members they use
};

}  // namespace transfer
