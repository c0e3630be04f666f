// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/blockio/transfer_stream.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/linux/blockio/write_out.h"
#include "platform/zero_block.h"

namespace linuxplatform {

namespace {

// cachestat(2): how much of a range of a file the page cache holds, without reading it.
constexpr long kCacheStat = 451;

constexpr std::size_t kHugePage = std::size_t{2} << 20;

// The first block ends on a multiple of the block size, so every later one starts on one.
std::size_t firstBlock(std::uint64_t from, std::size_t block) { return block - static_cast<std::size_t>(from % block); }

}  // namespace

bool pageCacheHolds(int fd, std::uint64_t offset, std::uint64_t bytes) {
  struct {
    std::uint64_t offset, length;
  } range{offset, bytes};
  struct {
    std::uint64_t cache, dirty, writeback, evicted, recentlyEvicted;
  } pages{};
  // An older system has no such call: it cannot tell.
  if (::syscall(kCacheStat, fd, &range, &pages, 0) != 0) return false;
  const auto pageBytes = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  return pages.cache * pageBytes * 4 >= bytes * 3;
}

AlignedBuffer::AlignedBuffer(std::size_t bytes) {
  const bool huge = bytes >= kHugePage && bytes % kHugePage == 0;
  // aligned_alloc: O_DIRECT wants the alignment; the unique_ptr owns the block and frees it.
  // NOLINTBEGIN(cppcoreguidelines-owning-memory,cppcoreguidelines-no-malloc)
  data_.reset(static_cast<std::byte*>(std::aligned_alloc(huge ? kHugePage : kTransferAlignment, bytes)));
  // NOLINTEND(cppcoreguidelines-owning-memory,cppcoreguidelines-no-malloc)
  if (!data_) throw std::bad_alloc();
  if (huge) ::madvise(data_.get(), bytes, MADV_HUGEPAGE);  // only a hint: small pages work the same
}

void AlignedBuffer::Free::operator()(std::byte* p) const {
  std::free(p);  // NOLINT(cppcoreguidelines-owning-memory,cppcoreguidelines-no-malloc): aligned_alloc's pair
}

ReadAheadStream::ReadAheadStream(int fd, int directFd, std::uint64_t from, std::uint64_t end, StreamShape shape)
    : fd_(fd), directFd_(directFd), end_(end), block_(shape.block), from_(from), position_(from) {
  slots_.reserve(shape.depth);
  for (std::size_t i = 0; i < shape.depth; ++i) slots_.emplace_back(block_);
  const std::size_t workers = std::max<std::size_t>(1, std::min(shape.workers, shape.depth));
  try {
    for (std::size_t i = 0; i < workers; ++i) threads_.emplace_back([this]() { readBlocks(); });
  } catch (...) {
    stopWorkers();  // the workers already started end before the members go
    throw;
  }
}

ReadAheadStream::~ReadAheadStream() { stopWorkers(); }

void ReadAheadStream::stopWorkers() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
}

std::uint64_t ReadAheadStream::blockOffset(std::uint64_t index) const {
  if (index == 0) return from_;
  return from_ + firstBlock(from_, block_) + (index - 1) * block_;
}

std::size_t ReadAheadStream::blockBytes(std::uint64_t index) const {
  if (blockOffset(index) >= end_) return 0;
  return index == 0 ? firstBlock(from_, block_) : block_;
}

void ReadAheadStream::readBlocks() {
  for (;;) {
    std::uint64_t index = 0;
    {
      std::unique_lock lock(mutex_);
      index = issued_;
      if (stopping_ || index >= endBlock_ || blockBytes(index) == 0) return;
      ++issued_;
      // Its slot is free once the copy has used the block the ring's depth before it.
      changed_.wait(lock, [this, index]() { return stopping_ || index < taking_ + slots_.size(); });
      if (stopping_ || index >= endBlock_) return;
    }
    TransferSlot& slot = slots_[index % slots_.size()];
    const std::uint64_t offset = blockOffset(index);
    const std::size_t asked = blockBytes(index);
    std::size_t got = 0;
    platform::ErrorCode error = platform::kSuccess;
    const bool direct = directFd_ >= 0 && offset % kTransferAlignment == 0 && !pageCacheHolds(fd_, offset, asked);
    while (got < asked) {
      // A direct read moves whole aligned sectors: what follows a short one goes the ordinary way.
      const int from = direct && got % kTransferAlignment == 0 ? directFd_ : fd_;
      const ssize_t n = ::pread(from, slot.buffer.data() + got, asked - got, static_cast<off_t>(offset + got));
      if (n < 0) {
        if (errno == EINTR) continue;
        error = static_cast<platform::ErrorCode>(errno);
        break;
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    const bool last = got < asked || offset + got >= end_;
    {
      const std::lock_guard lock(mutex_);
      slot.offset = offset;
      slot.index = index;
      slot.capacity = asked;
      slot.length = got;
      slot.error = error;
      slot.ready = true;
      if (last) endBlock_ = std::min(endBlock_, index + 1);
    }
    changed_.notify_all();
  }
}

std::size_t ReadAheadStream::take(void* buffer, std::size_t bytes) {
  auto* out = static_cast<std::byte*>(buffer);
  std::size_t copied = 0;
  while (copied < bytes) {
    TransferSlot& slot = slots_[taking_ % slots_.size()];
    if (!holding_) {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this, &slot]() { return taking_ >= endBlock_ || (slot.ready && slot.index == taking_); });
      if (taking_ >= endBlock_) return copied;  // the stream ended with the block before
      holding_ = true;
    }
    const auto into = static_cast<std::size_t>(position_ - slot.offset);
    if (into < slot.length) {
      const std::size_t n = std::min(bytes - copied, slot.length - into);
      std::memcpy(out + copied, slot.buffer.data() + into, n);
      copied += n;
      position_ += n;
      if (into + n < slot.length) break;
    }
    // Used up. A block that is not full ends the stream: the data ended or a read failed there.
    if (slot.length < slot.capacity) return copied;
    {
      const std::lock_guard lock(mutex_);
      slot.ready = false;
      ++taking_;
    }
    changed_.notify_all();
    holding_ = false;
  }
  return copied;
}

WriteBehindStream::WriteBehindStream(int fd, int directFd, std::uint64_t from, StreamShape shape,
                                     WriteBehindWindow writeOut, bool skipZeroBlocks)
    : fd_(fd),
      directFd_(directFd),
      block_(shape.block),
      skipZeroBlocks_(skipZeroBlocks),
      position_(from),
      writeOut_(writeOut) {
  slots_.reserve(shape.depth);
  for (std::size_t i = 0; i < shape.depth; ++i) slots_.emplace_back(block_);
  // Buffered writes land in the page cache: more writers there only contend. The copy fills one
  // block while the others are written.
  const std::size_t depthLeft = shape.depth > 1 ? shape.depth - 1 : 1;
  const std::size_t workers = directFd >= 0 ? std::max<std::size_t>(1, std::min(shape.workers, depthLeft)) : 1;
  try {
    for (std::size_t i = 0; i < workers; ++i) threads_.emplace_back([this]() { writeBlocks(); });
  } catch (...) {
    stopWorkers();  // the workers already started end before the members go
    throw;
  }
}

WriteBehindStream::~WriteBehindStream() {
  static_cast<void>(finish());  // whoever needed its result has asked finish before
  stopWorkers();
}

void WriteBehindStream::stopWorkers() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
}

TransferSlot& WriteBehindStream::hold() {
  TransferSlot& slot = slots_[putting_];
  if (!holding_) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&slot]() { return !slot.ready; });
    holding_ = true;
    slot.offset = position_;
    // Up to the block's size; a block that starts off the alignment ends on it, so the next ones
    // start on it and go direct.
    slot.capacity = block_ - static_cast<std::size_t>(position_ % kTransferAlignment);
    slot.length = 0;
  }
  return slot;
}

platform::Status WriteBehindStream::put(const void* data, std::size_t bytes) {
  const auto* in = static_cast<const std::byte*>(data);
  std::size_t copied = 0;
  while (copied < bytes) {
    TransferSlot& slot = hold();
    const std::size_t n = std::min(bytes - copied, slot.capacity - slot.length);
    std::memcpy(slot.buffer.data() + slot.length, in + copied, n);
    slot.length += n;
    copied += n;
    position_ += n;
    if (slot.length == slot.capacity) handOver();
  }
  return failure_.load(std::memory_order_relaxed);
}

void* WriteBehindStream::space(std::size_t bytes) {
  if (bytes > kSpaceRoom) return nullptr;
  // A block that has no room for the write whole goes now, a little short of full: the write is
  // never split.
  if (holding_ && slots_[putting_].length > 0 && slots_[putting_].length + bytes > slots_[putting_].capacity) {
    handOver();
  }
  TransferSlot& slot = hold();
  if (slot.length + bytes > slot.capacity) return nullptr;  // more than a block takes
  return slot.buffer.data() + slot.length;
}

platform::Status WriteBehindStream::commit(std::size_t bytes) {
  TransferSlot& slot = slots_[putting_];
  slot.length += bytes;
  position_ += bytes;
  if (slot.length == slot.capacity) handOver();
  return failure_.load(std::memory_order_relaxed);
}

void WriteBehindStream::handOver() {
  {
    const std::lock_guard lock(mutex_);
    slots_[putting_].ready = true;
    ++outstanding_;
  }
  changed_.notify_all();
  holding_ = false;
  putting_ = (putting_ + 1) % slots_.size();
}

platform::Status WriteBehindStream::finish() {
  if (holding_) {
    if (slots_[putting_].length > 0) {
      handOver();
    } else {
      holding_ = false;
    }
  }
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this]() { return outstanding_ == 0; });
  return failure_.load(std::memory_order_relaxed);
}

void WriteBehindStream::writeBlocks() {
  for (;;) {
    std::size_t index = 0;
    {
      std::unique_lock lock(mutex_);
      // The workers take the blocks in the order they were handed over.
      const auto waiting = [this]() { return slots_[next_].ready && !slots_[next_].writing; };
      changed_.wait(lock, [this, &waiting]() { return stopping_ || waiting(); });
      if (!waiting()) return;
      index = next_;
      slots_[index].writing = true;
      next_ = (next_ + 1) % slots_.size();
    }
    TransferSlot& slot = slots_[index];
    // After a failure nothing more is written: the copy fails and stops.
    const platform::ErrorCode error =
        failure_.load(std::memory_order_acquire) == platform::kSuccess ? writeSlot(slot) : platform::kSuccess;
    {
      const std::lock_guard lock(mutex_);
      if (error != platform::kSuccess && failure_.load(std::memory_order_relaxed) == platform::kSuccess) {
        failure_.store(error, std::memory_order_release);
      }
      slot.writing = false;
      slot.ready = false;
      --outstanding_;
    }
    changed_.notify_all();
  }
}

platform::ErrorCode WriteBehindStream::writeSlot(const TransferSlot& slot) {
  // A block goes a little short of full where the copy's chunks do not divide it: any block of
  // at least half the size counts, small pieces (a job's tail) are written.
  if (skipZeroBlocks_ && slot.length * 2 >= block_ && platform::allZero(slot.buffer.data(), slot.length)) {
    return platform::kSuccess;
  }
  // The aligned part goes direct where it can; the rest, and everything when direct I/O is not to
  // be had, through the ordinary descriptor.
  const int directFd = directFd_.load(std::memory_order_relaxed);
  const bool directable = directFd >= 0 && slot.offset % kTransferAlignment == 0;
  const std::size_t aligned = directable ? slot.length / kTransferAlignment * kTransferAlignment : 0;
  std::size_t done = 0;
  while (done < slot.length) {
    const bool direct = done < aligned && done % kTransferAlignment == 0;
    const std::size_t want = (direct ? aligned : slot.length) - done;
    const ssize_t n =
        ::pwrite(direct ? directFd : fd_, slot.buffer.data() + done, want, static_cast<off_t>(slot.offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      if (direct && errno == EINVAL) {
        // This file or device takes no direct transfer of this shape: the ordinary way from here.
        directFd_.store(-1, std::memory_order_relaxed);
        return writeSlot(slot);
      }
      return static_cast<platform::ErrorCode>(errno);
    }
    if (n == 0) return static_cast<platform::ErrorCode>(ENOSPC);  // no progress: nothing more fits
    done += static_cast<std::size_t>(n);
  }
  if (directFd_.load(std::memory_order_relaxed) < 0) return startWriteOut(slot);
  return platform::kSuccess;
}

platform::ErrorCode WriteBehindStream::startWriteOut(const TransferSlot& slot) {
  // Buffered: start the write-out of what was written and wait on older ranges, so dirty data
  // stays bounded and the final flush is short.
  const std::lock_guard lock(writeOutMutex_);
  if (!writeOutWorks_) return platform::kSuccess;
  const WriteBehindStep step = writeOut_.afterWrite(slot.offset, slot.length);
  const WriteOutResult result = writeOutStep(fd_, step);
  writeOutWorks_ = result.works;
  return result.error;
}

}  // namespace linuxplatform
