// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Front-to-back transfers that overlap with the copy: threads of their own move large blocks
// between the descriptor and a small ring of aligned buffers, several blocks in flight at once,
// while the copy takes or puts its chunks from or into the ring in order. The blocks are aligned in memory, in length
// and (from an aligned start) in position, so a descriptor opened for direct I/O takes them as they are; what does not
// fit that (a file's unaligned end) goes through the ordinary descriptor.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/linux/blockio/stream_window.h"
#include "platform/os_result.h"

namespace linuxplatform {

// Alignment of the blocks: the largest logical sector size of the devices we copy, and the page.
inline constexpr std::size_t kTransferAlignment = 4096;
// The most a write may take that is built in a block of the write ring itself (a block is handed
// over a little short of full when the next such write does not fit it whole).
inline constexpr std::size_t kSpaceRoom = std::size_t{256} * 1024;

// A stream's ring: blocks of `block` bytes, `depth` of them, moved by `workers` threads at once
// (each keeps one transfer in flight). Its memory is block * depth.
struct StreamShape {
  std::size_t block = 0;
  std::size_t depth = 0;
  std::size_t workers = 1;
};

// Blocks of 4 MiB (a device moves few large transfers faster than many small ones). Reads: 5
// ahead, 4 of them in flight. Writes: 5, up to 4 in flight while the copy fills the next. Both
// rings of a save together hold 40 MiB, so a copy's memory, its Verify's included, stays within
// 64 MiB.
inline constexpr StreamShape kReadStream{std::size_t{4} << 20, 5, 4};
inline constexpr StreamShape kWriteStream{std::size_t{4} << 20, 5, 4};

// Whether the page cache holds the range of the file, at least three quarters of it (the rest is
// read with it): false where the system cannot tell.
bool pageCacheHolds(int fd, std::uint64_t offset, std::uint64_t bytes);

// A buffer aligned for direct I/O, freed when it goes. One of whole huge pages is asked to lie on
// them: a direct transfer then pins a few pages instead of hundreds, and the first touch of the
// buffer costs a few faults instead of thousands.
class AlignedBuffer {
 public:
  explicit AlignedBuffer(std::size_t bytes);
  [[nodiscard]] std::byte* data() const { return data_.get(); }

 private:
  struct Free {
    void operator()(std::byte* p) const;
  };
  std::unique_ptr<std::byte, Free> data_;
};

// One block of the ring.
struct TransferSlot {
  explicit TransferSlot(std::size_t bytes) : buffer(bytes) {}
  AlignedBuffer buffer;
  std::uint64_t offset = 0;
  std::uint64_t index = 0;   // which block of the stream it holds
  std::size_t capacity = 0;  // bytes it is to hold: at most a block (see the streams)
  std::size_t length = 0;    // bytes it holds
  platform::ErrorCode error = platform::kSuccess;
  bool ready = false;    // handed over to the other side
  bool writing = false;  // a write stream's worker has it in flight
};

// Reads the file from `from` to `end`, block after block, at most the ring's depth ahead of the
// copy, the workers each reading another block: a block the page cache holds whole through fd, any
// other through directFd (the same file opened for direct I/O, or -1), so a cold source costs no
// copy into the cache and a warm one is not read again from the device. Where a read failed the
// stream ends: the copy reads that part itself and meets the failure (or not) at its own chunk.
class ReadAheadStream {
 public:
  ReadAheadStream(int fd, int directFd, std::uint64_t from, std::uint64_t end, StreamShape shape);
  ~ReadAheadStream();
  ReadAheadStream(const ReadAheadStream&) = delete;
  ReadAheadStream& operator=(const ReadAheadStream&) = delete;

  // Where the next take starts.
  [[nodiscard]] std::uint64_t position() const { return position_; }
  // Copies bytes from the position on into buffer: how many. Fewer where the stream ends: at the
  // end of the data, or where a read failed; the caller reads the rest itself.
  std::size_t take(void* buffer, std::size_t bytes);

 private:
  void readBlocks();
  void stopWorkers();
  // Where block index starts, and how many bytes it is to hold (0 past the end).
  [[nodiscard]] std::uint64_t blockOffset(std::uint64_t index) const;
  [[nodiscard]] std::size_t blockBytes(std::uint64_t index) const;

  int fd_;
  int directFd_;
  std::uint64_t end_;
  std::size_t block_;
  std::uint64_t from_;
  std::vector<TransferSlot> slots_;
  std::uint64_t position_;
  std::uint64_t taking_ = 0;  // the block the copy takes from
  bool holding_ = false;      // that block is filled and the copy's until it is used up
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  std::uint64_t issued_ = 0;                                            // blocks a worker has claimed
  std::uint64_t endBlock_ = std::numeric_limits<std::uint64_t>::max();  // no block from here on is taken
  std::vector<std::thread> threads_;
};

// Writes what the copy puts from `from` on, block after block, while the copy goes on: the workers
// each write another block, so several are in flight; at most the ring's depth is outstanding.
// The first failure is kept and given back by every later put and by finish, and no block handed
// over after it is written.
class WriteBehindStream {
 public:
  // directFd: a descriptor of the same file opened for direct I/O, or -1; fd takes what is not
  // aligned, and every block when there is no directFd (then one worker writes, and writeOut
  // starts and waits for the write-out of what was written).
  // skipZeroBlocks: a block of zeros (of half the block size or more) is not written (a new file's sparse image: the
  // hole reads as zeros; its owner sets the file's length at the end).
  WriteBehindStream(int fd, int directFd, std::uint64_t from, StreamShape shape, WriteBehindWindow writeOut,
                    bool skipZeroBlocks = false);
  ~WriteBehindStream();
  WriteBehindStream(const WriteBehindStream&) = delete;
  WriteBehindStream& operator=(const WriteBehindStream&) = delete;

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
  // Writes out everything put and waits until it is written: the first failure, if any.
  platform::Status finish();

 private:
  void writeBlocks();
  void stopWorkers();
  platform::ErrorCode writeSlot(const TransferSlot& slot);
  platform::ErrorCode startWriteOut(const TransferSlot& slot);
  // The block the copy fills, free and its own from here on.
  TransferSlot& hold();
  void handOver();

  int fd_;
  std::atomic<int> directFd_;
  std::size_t block_;
  bool skipZeroBlocks_;
  std::vector<TransferSlot> slots_;
  std::uint64_t position_;
  std::size_t putting_ = 0;  // the slot the copy fills
  bool holding_ = false;     // that slot is free and the copy's until it is handed over
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  std::atomic<platform::ErrorCode> failure_{platform::kSuccess};
  std::size_t outstanding_ = 0;  // slots handed over and not yet written
  std::size_t next_ = 0;         // the slot the workers write next, in the order handed over
  std::mutex writeOutMutex_;
  WriteBehindWindow writeOut_;
  bool writeOutWorks_ = true;
  std::vector<std::thread> threads_;
};

}  // namespace linuxplatform
