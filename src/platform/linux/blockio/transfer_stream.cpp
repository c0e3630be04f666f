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

ReadAheadStream::ReadAheadStream(int fd, int directFd, std::uint64_t from, std::uint64_t end, std::size_t block,
                                 std::size_t depth)
    : fd_(fd), directFd_(directFd), end_(end), block_(block), position_(from), from_(from) {
  slots_.reserve(depth);
  for (std::size_t i = 0; i < depth; ++i) slots_.emplace_back(block);
  thread_ = std::thread([this]() { readBlocks(); });
}

ReadAheadStream::~ReadAheadStream() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void ReadAheadStream::readBlocks() {
  std::uint64_t offset = from_;
  std::size_t asked = firstBlock(from_, block_);
  for (std::size_t index = 0;; index = (index + 1) % slots_.size()) {
    TransferSlot& slot = slots_[index];
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this, &slot]() { return stopping_ || !slot.ready; });
      if (stopping_) return;
    }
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
      slot.capacity = asked;
      slot.length = got;
      slot.error = error;
      slot.ready = true;
      finished_ = last;
    }
    changed_.notify_all();
    if (last) return;
    offset += asked;
    asked = block_;
  }
}

std::size_t ReadAheadStream::take(void* buffer, std::size_t bytes) {
  auto* out = static_cast<std::byte*>(buffer);
  std::size_t copied = 0;
  while (copied < bytes) {
    TransferSlot& slot = slots_[taking_];
    if (!holding_) {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this, &slot]() { return slot.ready || finished_; });
      if (!slot.ready) return copied;  // the stream ended with the slot before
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
    // Used up. A slot that is not full ends the stream: the data ended or a read failed there.
    if (slot.length < slot.capacity) return copied;
    {
      const std::lock_guard lock(mutex_);
      slot.ready = false;
    }
    changed_.notify_all();
    holding_ = false;
    taking_ = (taking_ + 1) % slots_.size();
  }
  return copied;
}

WriteBehindStream::WriteBehindStream(int fd, int directFd, std::uint64_t from, std::size_t block, std::size_t depth,
                                     WriteBehindWindow writeOut)
    : fd_(fd), directFd_(directFd), block_(block), position_(from), writeOut_(writeOut) {
  slots_.reserve(depth);
  for (std::size_t i = 0; i < depth; ++i) slots_.emplace_back(block);
  thread_ = std::thread([this]() { writeBlocks(); });
}

WriteBehindStream::~WriteBehindStream() {
  static_cast<void>(finish());  // whoever needed its result has asked finish before
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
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
  for (std::size_t index = 0;; index = (index + 1) % slots_.size()) {
    TransferSlot& slot = slots_[index];
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this, &slot]() { return stopping_ || slot.ready; });
      if (!slot.ready) return;
    }
    // After a failure nothing more is written: the copy fails and stops.
    const platform::ErrorCode error =
        failure_.load(std::memory_order_relaxed) == platform::kSuccess ? writeSlot(slot) : platform::kSuccess;
    {
      const std::lock_guard lock(mutex_);
      if (error != platform::kSuccess && failure_.load(std::memory_order_relaxed) == platform::kSuccess) {
        failure_.store(error, std::memory_order_relaxed);
      }
      slot.ready = false;
      --outstanding_;
    }
    changed_.notify_all();
  }
}

platform::ErrorCode WriteBehindStream::writeSlot(const TransferSlot& slot) {
  // The aligned part goes direct where it can; the rest, and everything when direct I/O is not to
  // be had, through the ordinary descriptor.
  const bool directable = directFd_ >= 0 && slot.offset % kTransferAlignment == 0;
  const std::size_t aligned = directable ? slot.length / kTransferAlignment * kTransferAlignment : 0;
  std::size_t done = 0;
  while (done < slot.length) {
    const bool direct = done < aligned && done % kTransferAlignment == 0;
    const std::size_t want = (direct ? aligned : slot.length) - done;
    const ssize_t n =
        ::pwrite(direct ? directFd_ : fd_, slot.buffer.data() + done, want, static_cast<off_t>(slot.offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      if (direct && errno == EINVAL) {
        // This file or device takes no direct transfer of this shape: the ordinary way from here.
        directFd_ = -1;
        return writeSlot(slot);
      }
      return static_cast<platform::ErrorCode>(errno);
    }
    if (n == 0) return static_cast<platform::ErrorCode>(ENOSPC);  // no progress: nothing more fits
    done += static_cast<std::size_t>(n);
  }
  if (directFd_ < 0 && writeOutWorks_) {
    // Buffered: start the write-out of what was written and wait on older ranges, so dirty data
    // stays bounded and the final flush is short. Only a head start: a failure here is left to
    // the flush, which reports it.
    const WriteBehindStep step = writeOut_.afterWrite(slot.offset, slot.length);
    if (step.start && ::sync_file_range(fd_, static_cast<off_t>(step.start->offset),
                                        static_cast<off_t>(step.start->bytes), SYNC_FILE_RANGE_WRITE) != 0) {
      writeOutWorks_ = errno != EINVAL && errno != ESPIPE;
    }
    if (step.wait) {
      ::sync_file_range(fd_, static_cast<off_t>(step.wait->offset), static_cast<off_t>(step.wait->bytes),
                        SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    }
  }
  return platform::kSuccess;
}

}  // namespace linuxplatform
