// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/transfer/read_ahead_ring.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace transfer {

namespace {

// The first block ends on a multiple of the block size, so every later one starts on one.
std::size_t firstBlock(std::uint64_t from, std::size_t block) { return block - static_cast<std::size_t>(from % block); }

}  // namespace

ReadAheadRing::ReadAheadRing(std::unique_ptr<PositionedTransfers> transfers, std::uint64_t from, std::uint64_t end,
                             ReadEnd rule, StreamShape shape)
    : transfers_(std::move(transfers)), end_(end), rule_(rule), block_(shape.block), from_(from), position_(from) {
  slots_.reserve(shape.depth);
  for (std::size_t i = 0; i < shape.depth; ++i) {
    slots_.emplace_back(block_, transfers_->bufferAlignment(block_));
    transfers_->adviseBuffer(slots_.back().buffer.data(), block_);
  }
  const std::size_t workers = std::max<std::size_t>(1, std::min(shape.workers, shape.depth));
  try {
    for (std::size_t i = 0; i < workers; ++i) workers_.start([this]() { readBlocks(); });
  } catch (...) {
    stopWorkers();  // the workers already started end before the members go
    throw;
  }
}

ReadAheadRing::~ReadAheadRing() { stopWorkers(); }

void ReadAheadRing::stopWorkers() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  // What is read ahead is no one's once the stream ends: a read that hangs is not waited for.
  workers_.join(true);
}

void ReadAheadRing::cancel() {
  {
    const std::lock_guard lock(mutex_);
    cancelled_ = true;
  }
  changed_.notify_all();
  workers_.cancelInFlight();
}

std::uint64_t ReadAheadRing::blockOffset(std::uint64_t index) const {
  if (index == 0) return from_;
  return from_ + firstBlock(from_, block_) + (index - 1) * block_;
}

std::size_t ReadAheadRing::blockBytes(std::uint64_t index) const {
  const std::uint64_t offset = blockOffset(index);
  if (offset >= end_) return 0;
  const std::size_t room = index == 0 ? firstBlock(from_, block_) : block_;
  switch (rule_) {
    case ReadEnd::ShortRead:
      return room;
    case ReadEnd::Exact:
      return static_cast<std::size_t>(std::min<std::uint64_t>(room, end_ - offset));
    case ReadEnd::AlignedUp:
      break;
  }
  const std::uint64_t rounded = (end_ - offset + kTransferAlignment - 1) / kTransferAlignment * kTransferAlignment;
  return static_cast<std::size_t>(std::min<std::uint64_t>(room, rounded));
}

void ReadAheadRing::readBlocks() {
  for (;;) {
    std::uint64_t index = 0;
    {
      std::unique_lock lock(mutex_);
      index = issued_;
      if (stopping_ || cancelled_ || index >= endBlock_ || blockBytes(index) == 0) return;
      ++issued_;
      // Its slot is free once the copy has used the block the ring's depth before it.
      changed_.wait(lock, [this, index]() { return stopping_ || cancelled_ || index < taking_ + slots_.size(); });
      if (stopping_ || cancelled_ || index >= endBlock_) return;
    }
    RingSlot& slot = slots_[index % slots_.size()];
    const std::uint64_t offset = blockOffset(index);
    const std::size_t asked = blockBytes(index);
    const bool toEnd = rule_ != ReadEnd::ShortRead;
    std::size_t got = 0;
    platform::ErrorCode error = platform::kSuccess;
    // Where the last block asks past the end, nothing more is asked once the data is in.
    while (got < asked && (!toEnd || offset + got < end_)) {
      const Moved moved = transfers_->read(slot.buffer.data() + got, asked - got, offset + got);
      if (moved.error != platform::kSuccess) {
        error = moved.error;
        break;
      }
      if (moved.bytes == 0) break;
      got += moved.bytes;
    }
    const std::size_t data = toEnd ? static_cast<std::size_t>(std::min<std::uint64_t>(got, end_ - offset)) : got;
    const bool last = data < asked || offset + data >= end_;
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

std::size_t ReadAheadRing::take(void* buffer, std::size_t bytes) {
  if (cancelled_) return 0;
  auto* out = static_cast<std::byte*>(buffer);
  std::size_t copied = 0;
  while (copied < bytes) {
    RingSlot& slot = slots_[taking_ % slots_.size()];
    if (!holding_) {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this, &slot]() {
        return cancelled_ || taking_ >= endBlock_ || (slot.ready && slot.index == taking_);
      });
      if (cancelled_ || taking_ >= endBlock_) return copied;  // cancelled, or the stream ended with the block before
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

}  // namespace transfer
