// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/transfer/write_behind_ring.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace transfer {

WriteBehindRing::WriteBehindRing(std::unique_ptr<PositionedTransfers> transfers, std::uint64_t from, ZeroSkip skip,
                                 StreamShape shape)
    : transfers_(std::move(transfers)), skip_(skip), block_(shape.block), position_(from) {
  slots_.reserve(shape.depth);
  for (std::size_t i = 0; i < shape.depth; ++i) {
    slots_.emplace_back(block_, transfers_->bufferAlignment(block_));
    transfers_->adviseBuffer(slots_.back().buffer.data(), block_);
  }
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

WriteBehindRing::~WriteBehindRing() {
  static_cast<void>(finish());  // whoever needed its result has asked finish before
  // A cancelled ring's writes in flight are no one's: one that hangs is cancelled again.
  stopWorkers(abandoned_.load());
}

void WriteBehindRing::stopWorkers(bool cancel) {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  workers_.join(cancel);
}

void WriteBehindRing::abandon() {
  {
    const std::lock_guard lock(mutex_);
    abandoned_ = true;
  }
  holding_ = false;
  stopWorkers(true);
}

void WriteBehindRing::cancel() {
  {
    const std::lock_guard lock(mutex_);
    abandoned_ = true;
    if (failure_.load(std::memory_order_relaxed) == platform::kSuccess) {
      failure_.store(transfers_->cancelledCode(), std::memory_order_release);
    }
  }
  changed_.notify_all();
  workers_.cancelInFlight();
}

RingSlot* WriteBehindRing::hold() {
  RingSlot& slot = slots_[putting_];
  if (!holding_) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this, &slot]() { return !slot.ready || abandoned_; });
    if (abandoned_) return nullptr;
    holding_ = true;
    slot.offset = position_;
    // Up to the block's size; a block that starts off the alignment ends on it, so the next ones
    // start on it.
    const std::size_t alignment = skip_ == ZeroSkip::AlignedMiBs ? kZeroBlock : kTransferAlignment;
    slot.capacity = block_ - static_cast<std::size_t>(position_ % alignment);
    slot.length = 0;
  }
  return &slot;
}

platform::Status WriteBehindRing::put(const void* data, std::size_t bytes) {
  const auto* in = static_cast<const std::byte*>(data);
  std::size_t copied = 0;
  while (copied < bytes) {
    RingSlot* held = hold();
    if (held == nullptr) break;
    RingSlot& slot = *held;
    const std::size_t n = std::min(bytes - copied, slot.capacity - slot.length);
    std::memcpy(slot.buffer.data() + slot.length, in + copied, n);
    slot.length += n;
    copied += n;
    position_ += n;
    if (slot.length == slot.capacity) handOver();
  }
  return failure_.load(std::memory_order_acquire);
}

void* WriteBehindRing::space(std::size_t bytes) {
  if (bytes > kSpaceRoom) return nullptr;
  // A block that has no room for the write whole goes now, a little short of full: the write is
  // never split.
  if (holding_ && slots_[putting_].length > 0 && slots_[putting_].length + bytes > slots_[putting_].capacity) {
    handOver();
  }
  RingSlot* slot = hold();
  if (slot == nullptr || slot->length + bytes > slot->capacity) return nullptr;  // given up, or more than a block takes
  return slot->buffer.data() + slot->length;
}

platform::Status WriteBehindRing::commit(std::size_t bytes) {
  if (!holding_ || abandoned_) return failure_.load(std::memory_order_acquire);  // no room was given
  RingSlot& slot = slots_[putting_];
  slot.length += bytes;
  position_ += bytes;
  if (slot.length == slot.capacity) handOver();
  return failure_.load(std::memory_order_acquire);
}

void WriteBehindRing::handOver() {
  {
    const std::lock_guard lock(mutex_);
    slots_[putting_].ready = true;
    ++outstanding_;
  }
  changed_.notify_all();
  holding_ = false;
  putting_ = (putting_ + 1) % slots_.size();
}

platform::Status WriteBehindRing::finish() {
  if (holding_ && !abandoned_) {
    if (slots_[putting_].length > 0) {
      handOver();
    } else {
      holding_ = false;
    }
  }
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this]() { return outstanding_ == 0 || abandoned_; });
  return failure_.load(std::memory_order_acquire);
}

void WriteBehindRing::writeBlocks() {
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
    RingSlot& slot = slots_[index];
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

platform::ErrorCode WriteBehindRing::writeSlot(const RingSlot& slot) {
  for (const Run& run : runsToWrite(skip_, slot.buffer.data(), slot.offset, slot.length, block_)) {
    const std::uint64_t offset = slot.offset + run.at;
    if (const platform::ErrorCode error = writeRun(slot.buffer.data() + run.at, offset, run.bytes);
        error != platform::kSuccess) {
      return error;
    }
    if (const platform::ErrorCode error = transfers_->afterWrite(offset, run.bytes); error != platform::kSuccess) {
      return error;
    }
  }
  return platform::kSuccess;
}

platform::ErrorCode WriteBehindRing::writeRun(const std::byte* data, std::uint64_t offset, std::size_t bytes) {
  // A short write without an error is carried on from where it stopped; no progress is a failure.
  std::size_t done = 0;
  while (done < bytes) {
    const Moved moved = transfers_->write(data + done, bytes - done, offset + done);
    if (moved.error != platform::kSuccess) return moved.error;
    if (moved.bytes == 0) return transfers_->noProgressCode();
    done += moved.bytes;
  }
  return platform::kSuccess;
}

}  // namespace transfer
