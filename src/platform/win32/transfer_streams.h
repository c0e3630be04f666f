// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Front-to-back transfers that overlap with the copy: threads of their own move large blocks
// between a handle and a small ring of aligned buffers, several blocks in flight at once, while the
// copy takes or puts its chunks from or into the ring in order. Every transfer is positioned (the
// offset travels with the call), so the threads share no file pointer. The blocks are aligned in
// memory and, from the first block's end on, in position, and their lengths stay whole sectors
// where the copy's chunks are: a device opened past the system's cache takes them as they are.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/os_result.h"
#include "platform/win32/kernel_calls.h"
#include "platform/win32/transfer_workers.h"

namespace win32 {

// Alignment of the blocks in memory and of their ends: the largest sector size of the devices we
// copy, and the page.
inline constexpr std::size_t kStreamAlignment = 4096;
// The most a write may take that is built in a block of the write ring itself (a block is handed
// over a little short of full when the next such write does not fit it whole).
inline constexpr std::size_t kStreamSpaceRoom = std::size_t{256} * 1024;
// What a sparse file leaves unwritten: whole aligned MiBs of zeros.
inline constexpr std::size_t kZeroBlock = std::size_t{1} << 20;

// A stream's ring: blocks of `block` bytes, `depth` of them, moved by `workers` threads at once
// (each keeps one transfer in flight). Its memory is block * depth.
struct StreamShape {
  std::size_t block = 0;
  std::size_t depth = 0;
  std::size_t workers = 1;
};

// Blocks of 4 MiB: a device pays its latency once per transfer. Reads: 5 ahead, 4 in flight.
// Writes: 5, up to 4 in flight while the copy fills the next. Both rings of a copy hold 40 MiB,
// so a copy's memory, its verify's included, stays within 64 MiB.
inline constexpr StreamShape kReadStream{std::size_t{4} << 20, 5, 4};
inline constexpr StreamShape kWriteStream{std::size_t{4} << 20, 5, 4};

// A buffer aligned for transfers that bypass the system's cache; freed when it goes.
class AlignedBlock {
 public:
  explicit AlignedBlock(std::size_t bytes);
  [[nodiscard]] std::byte* data() const { return data_.get(); }

 private:
  struct Free {
    void operator()(std::byte* p) const;
  };
  std::unique_ptr<std::byte, Free> data_;
};

// One block of a ring.
struct StreamSlot {
  explicit StreamSlot(std::size_t bytes) : buffer(bytes) {}
  AlignedBlock buffer;
  std::uint64_t offset = 0;
  std::uint64_t index = 0;   // which block of the stream it holds
  std::size_t capacity = 0;  // bytes it is to hold: at most a block
  std::size_t length = 0;    // bytes it holds
  platform::ErrorCode error = platform::kSuccess;
  bool ready = false;    // handed over to the other side
  bool writing = false;  // a write stream's worker has it in flight
};

// Reads the handle from `from` to `end`, block after block, at most the ring's depth ahead of the
// copy, the workers each reading another block. On a file (file true) a block's read is
// rounded up to the alignment, which a file past the system's cache needs and which comes back
// short at its end. Where a read failed the stream ends: the copy reads that part itself and
// meets the failure (or not) at its own chunk. Its end cancels the reads still in flight.
class ReadAheadStream {
 public:
  ReadAheadStream(KernelCalls& calls, HANDLE handle, std::uint64_t from, std::uint64_t end, bool file,
                  StreamShape shape);
  ~ReadAheadStream();
  ReadAheadStream(const ReadAheadStream&) = delete;
  ReadAheadStream& operator=(const ReadAheadStream&) = delete;

  // Where the next take starts.
  [[nodiscard]] std::uint64_t position() const { return position_; }
  [[nodiscard]] std::uint64_t end() const { return end_; }
  // Copies bytes from the position on into buffer: how many. Fewer where the stream ends: at the
  // end of the data, or where a read failed; the caller reads the rest itself.
  std::size_t take(void* buffer, std::size_t bytes);
  // From any thread: the stream ends where the copy is, a take that waits returns, and the reads
  // in flight are cancelled. The copy then reads the rest itself, and meets its own cancel.
  void cancel();

 private:
  void readBlocks();
  void stopWorkers();
  // Where block index starts, and how many bytes its read asks for (0 past the end).
  [[nodiscard]] std::uint64_t blockOffset(std::uint64_t index) const;
  [[nodiscard]] std::size_t blockBytes(std::uint64_t index) const;

  KernelCalls& calls_;
  HANDLE handle_;
  std::uint64_t end_;
  bool file_;
  std::size_t block_;
  std::uint64_t from_;
  std::vector<StreamSlot> slots_;
  std::uint64_t position_;
  std::uint64_t taking_ = 0;  // the block the copy takes from
  bool holding_ = false;      // that block is filled and the copy's until it is used up
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  bool cancelled_ = false;                                              // no block is taken any more
  std::uint64_t issued_ = 0;                                            // blocks a worker has claimed
  std::uint64_t endBlock_ = std::numeric_limits<std::uint64_t>::max();  // no block from here on is taken
  TransferWorkers workers_{calls_};  // last: the threads end before the members they use
};

// Writes what the copy puts from `from` on, block after block, while the copy goes on: the workers
// each write another block, so several are in flight; at most the ring's depth is outstanding.
// The first failure is kept and given back by every later put and by finish, and no block handed
// over after it is written. Where zero blocks are skipped (a sparse file), a whole aligned MiB of
// zeros is left out of the writes; what is put then must not be built in the ring (space), whose
// blocks would not end on whole MiBs.
class WriteBehindStream {
 public:
  WriteBehindStream(KernelCalls& calls, HANDLE handle, std::uint64_t from, bool skipZeroBlocks, StreamShape shape);
  ~WriteBehindStream();
  WriteBehindStream(const WriteBehindStream&) = delete;
  WriteBehindStream& operator=(const WriteBehindStream&) = delete;

  // Where the next put goes.
  [[nodiscard]] std::uint64_t position() const { return position_; }
  // Takes bytes for the position on; the first failure of what was put before, if any.
  platform::Status put(const void* data, std::size_t bytes);
  // Room for up to bytes (at most kStreamSpaceRoom) at the position, inside the ring: filled there
  // and taken with commit, they are written without a copy. Waits for a free block. Good until the
  // next put, commit or finish.
  void* space(std::size_t bytes);
  // Takes bytes, built in the room space gave, for the position on; the first failure of what was
  // put before, if any.
  platform::Status commit(std::size_t bytes);
  // Writes everything put and waits until it is written: the first failure, if any.
  platform::Status finish();
  // Gives up what was put and is not written yet: nothing more is written, and the writes in
  // flight are cancelled. A job that stops without storing its data (cancelled, or failed) ends
  // at once so, instead of waiting for a slow or dead device to take the whole ring.
  void abandon();
  // From any thread, while the copy may wait in put, space, commit or finish: they return at once,
  // and every later one, with ERROR_OPERATION_ABORTED (the first failure, unless one came
  // before); nothing outstanding is written and the writes in flight are cancelled. The close
  // still abandons the stream, which waits for its threads.
  void cancel();

 private:
  void writeBlocks();
  void stopWorkers(bool cancel);
  platform::ErrorCode writeSlot(const StreamSlot& slot);
  platform::ErrorCode writeRun(const std::byte* data, std::uint64_t offset, std::size_t bytes);
  // The block the copy fills, free and its own from here on; nullptr once cancelled.
  StreamSlot* hold();
  void handOver();

  KernelCalls& calls_;
  HANDLE handle_;
  bool skipZeroBlocks_;
  std::size_t block_;
  std::vector<StreamSlot> slots_;
  std::uint64_t position_;
  std::size_t putting_ = 0;  // the slot the copy fills
  bool holding_ = false;     // that slot is free and the copy's until it is handed over
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  std::atomic<platform::ErrorCode> failure_{platform::kSuccess};
  std::size_t outstanding_ = 0;      // slots handed over and not yet written
  std::size_t next_ = 0;             // the slot the workers write next, in the order handed over
  bool abandoned_ = false;           // what is outstanding is never written
  bool cancelled_ = false;           // nothing more is taken
  TransferWorkers workers_{calls_};  // last: the threads end before the members they use
};

}  // namespace win32
