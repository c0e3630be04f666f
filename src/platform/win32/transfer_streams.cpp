// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/transfer_streams.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace win32 {

namespace {

// The first block ends on a multiple of the block size, so every later one starts on one.
std::size_t firstBlock(std::uint64_t from, std::size_t block) { return block - static_cast<std::size_t>(from % block); }

bool allZero(const std::byte* data, std::size_t bytes) {
  return std::all_of(data, data + bytes, [](std::byte b) { return b == std::byte{0}; });
}

}  // namespace

AlignedBlock::AlignedBlock(std::size_t bytes)
    : data_(static_cast<std::byte*>(::operator new[](bytes, std::align_val_t{kStreamAlignment}))) {}

void AlignedBlock::Free::operator()(std::byte* p) const { ::operator delete[](p, std::align_val_t{kStreamAlignment}); }

ReadAheadStream::ReadAheadStream(KernelCalls& calls, HANDLE handle, std::uint64_t from, std::uint64_t end, bool file,
                                 StreamShape shape)
    : calls_(calls), handle_(handle), end_(end), file_(file), block_(shape.block), from_(from), position_(from) {
  slots_.reserve(shape.depth);
  for (std::size_t i = 0; i < shape.depth; ++i) slots_.emplace_back(block_);
  const std::size_t workers = std::max<std::size_t>(1, std::min(shape.workers, shape.depth));
  try {
    for (std::size_t i = 0; i < workers; ++i) workers_.start([this]() { readBlocks(); });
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
  // What is read ahead is no one's once the stream ends: a read that hangs is not waited for.
  workers_.join(true);
}

std::uint64_t ReadAheadStream::blockOffset(std::uint64_t index) const {
  if (index == 0) return from_;
  return from_ + firstBlock(from_, block_) + (index - 1) * block_;
}

std::size_t ReadAheadStream::blockBytes(std::uint64_t index) const {
  const std::uint64_t offset = blockOffset(index);
  if (offset >= end_) return 0;
  const std::size_t room = index == 0 ? firstBlock(from_, block_) : block_;
  // A device ends on a whole sector: its last read stops there, as a read past it fails.
  if (!file_) return static_cast<std::size_t>(std::min<std::uint64_t>(room, end_ - offset));
  const std::uint64_t rounded = (end_ - offset + kStreamAlignment - 1) / kStreamAlignment * kStreamAlignment;
  return static_cast<std::size_t>(std::min<std::uint64_t>(room, rounded));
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
    StreamSlot& slot = slots_[index % slots_.size()];
    const std::uint64_t offset = blockOffset(index);
    const std::size_t asked = blockBytes(index);
    std::size_t got = 0;
    platform::ErrorCode error = platform::kSuccess;
    // A file's last block asks for whole aligned sectors and comes back short: once the data is
    // in, nothing more is asked, since a read at the unaligned end fails past the system's cache.
    while (got < asked && offset + got < end_) {
      DWORD done = 0;
      if (!calls_.readFileAt(handle_, slot.buffer.data() + got, static_cast<DWORD>(asked - got), offset + got, &done)) {
        const DWORD code = GetLastError();
        if (code != ERROR_HANDLE_EOF) error = code;
        break;
      }
      if (done == 0) break;
      got += done;
    }
    const std::size_t data = static_cast<std::size_t>(std::min<std::uint64_t>(got, end_ - offset));
    const bool last = error != platform::kSuccess || data < asked || offset + data >= end_;
    {
      const std::lock_guard lock(mutex_);
      slot.offset = offset;
      slot.index = index;
      slot.capacity = asked;
      slot.length = data;
      slot.error = error;
      slot.ready = true;
      if (last) endBlock_ = std::min(endBlock_, index + 1);
    }
    changed_.notify_all();
  }
}

void ReadAheadStream::cancel() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    cancelled_ = true;
  }
  changed_.notify_all();
  workers_.cancelInFlight();
}

std::size_t ReadAheadStream::take(void* buffer, std::size_t bytes) {
  auto* out = static_cast<std::byte*>(buffer);
  std::size_t copied = 0;
  while (copied < bytes) {
    StreamSlot& slot = slots_[taking_ % slots_.size()];
    if (!holding_) {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this, &slot]() {
        return taking_ >= endBlock_ || cancelled_ || (slot.ready && slot.index == taking_);
      });
      if (taking_ >= endBlock_ || cancelled_) return copied;  // the stream ended with the block before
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

WriteBehindStream::WriteBehindStream(KernelCalls& calls, HANDLE handle, std::uint64_t from, bool skipZeroBlocks,
                                     StreamShape shape)
    : calls_(calls), handle_(handle), skipZeroBlocks_(skipZeroBlocks), block_(shape.block), position_(from) {
  slots_.reserve(shape.depth);
  for (std::size_t i = 0; i < shape.depth; ++i) slots_.emplace_back(block_);
  // The copy fills one block while the others are written.
  const std::size_t depthLeft = shape.depth > 1 ? shape.depth - 1 : 1;
  const std::size_t workers = std::max<std::size_t>(1, std::min(shape.workers, depthLeft));
  try {
    for (std::size_t i = 0; i < workers; ++i) workers_.start([this]() { writeBlocks(); });
  } catch (...) {
    stopWorkers(false);  // the workers already started end before the members go
    throw;
  }
}

WriteBehindStream::~WriteBehindStream() {
  static_cast<void>(finish());  // whoever needed its result has asked finish before
  bool cancelled = false;
  {
    const std::lock_guard lock(mutex_);
    cancelled = cancelled_;
  }
  // Once cancelled, a write that began just after the cancel is cancelled too, not waited for.
  stopWorkers(cancelled);
}

void WriteBehindStream::stopWorkers(bool cancel) {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  workers_.join(cancel);
}

void WriteBehindStream::cancel() {
  {
    const std::lock_guard lock(mutex_);
    cancelled_ = true;
    abandoned_ = true;
    if (failure_.load(std::memory_order_relaxed) == platform::kSuccess) {
      failure_.store(ERROR_OPERATION_ABORTED, std::memory_order_release);
    }
  }
  changed_.notify_all();
  workers_.cancelInFlight();
}

void WriteBehindStream::abandon() {
  {
    const std::lock_guard lock(mutex_);
    abandoned_ = true;
  }
  holding_ = false;
  stopWorkers(true);
}

StreamSlot* WriteBehindStream::hold() {
  StreamSlot& slot = slots_[putting_];
  if (!holding_) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this, &slot]() { return !slot.ready || cancelled_; });
    if (cancelled_) return nullptr;
    holding_ = true;
    slot.offset = position_;
    // Up to the block's size; a block that starts off the alignment ends on it, so the next ones
    // start on it. Where zero MiBs are skipped, blocks end on whole MiBs: none lies across two.
    const std::size_t alignment = skipZeroBlocks_ ? kZeroBlock : kStreamAlignment;
    slot.capacity = block_ - static_cast<std::size_t>(position_ % alignment);
    slot.length = 0;
  }
  return &slot;
}

platform::Status WriteBehindStream::put(const void* data, std::size_t bytes) {
  const auto* in = static_cast<const std::byte*>(data);
  std::size_t copied = 0;
  while (copied < bytes) {
    StreamSlot* held = hold();
    if (held == nullptr) break;  // cancelled: its failure is given back
    StreamSlot& slot = *held;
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
  if (bytes > kStreamSpaceRoom) return nullptr;
  // A block that has no room for the write whole goes now, a little short of full: the write is
  // never split.
  if (holding_ && slots_[putting_].length > 0 && slots_[putting_].length + bytes > slots_[putting_].capacity) {
    handOver();
  }
  StreamSlot* slot = hold();
  if (slot == nullptr || slot->length + bytes > slot->capacity)
    return nullptr;  // cancelled, or more than a block takes
  return slot->buffer.data() + slot->length;
}

platform::Status WriteBehindStream::commit(std::size_t bytes) {
  StreamSlot& slot = slots_[putting_];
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
  bool abandoned = false;
  {
    const std::lock_guard lock(mutex_);
    abandoned = abandoned_;
  }
  if (holding_ && !abandoned) {
    if (slots_[putting_].length > 0) {
      handOver();
    } else {
      holding_ = false;
    }
  }
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this]() { return outstanding_ == 0 || abandoned_; });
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
      if (abandoned_ || !waiting()) return;
      index = next_;
      slots_[index].writing = true;
      next_ = (next_ + 1) % slots_.size();
    }
    StreamSlot& slot = slots_[index];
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

platform::ErrorCode WriteBehindStream::writeSlot(const StreamSlot& slot) {
  if (!skipZeroBlocks_) return writeRun(slot.buffer.data(), slot.offset, slot.length);
  // Runs of data between whole aligned MiBs of zeros, which are left out: the file is new, and
  // what was never written reads as zeros.
  std::size_t runStart = 0;
  std::size_t at = 0;
  while (at < slot.length) {
    const std::uint64_t offset = slot.offset + at;
    const std::size_t piece = std::min(slot.length - at, kZeroBlock - static_cast<std::size_t>(offset % kZeroBlock));
    if (piece == kZeroBlock && allZero(slot.buffer.data() + at, piece)) {
      if (at > runStart) {
        const platform::ErrorCode error =
            writeRun(slot.buffer.data() + runStart, slot.offset + runStart, at - runStart);
        if (error != platform::kSuccess) return error;
      }
      runStart = at + piece;
    }
    at += piece;
  }
  if (at > runStart) return writeRun(slot.buffer.data() + runStart, slot.offset + runStart, at - runStart);
  return platform::kSuccess;
}

platform::ErrorCode WriteBehindStream::writeRun(const std::byte* data, std::uint64_t offset, std::size_t bytes) {
  // A short write without an error is retried from where it stopped; no progress is a failure.
  std::size_t done = 0;
  while (done < bytes) {
    DWORD written = 0;
    if (!calls_.writeFileAt(handle_, data + done, static_cast<DWORD>(bytes - done), offset + done, &written)) {
      return GetLastError();
    }
    if (written == 0) return ERROR_WRITE_FAULT;
    done += written;
  }
  return platform::kSuccess;
}

}  // namespace win32
