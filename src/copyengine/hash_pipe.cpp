// SPDX-License-Identifier: GPL-3.0-or-later
#include "copyengine/hash_pipe.h"

#include <algorithm>
#include <utility>

namespace copyengine {

// Passes bytes from the adding thread to one hashing thread. They gather in filling_, which the
// hashing thread never touches; blocks go through waiting_ in order and come back through spare_,
// so their storage is reused. One condition variable signals both room and work. finish() ends the
// thread, so it must be the last call.
HashPipe::HashPipe(std::unique_ptr<platform::Sha256> hash) : hash_(std::move(hash)) {
  filling_.reserve(kBlock);
  thread_ = std::thread([this]() { hashBlocks(); });
}

HashPipe::~HashPipe() {
  {
    const std::lock_guard lock(mutex_);
    closing_ = true;
    abandon_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void HashPipe::add(const std::uint8_t* data, std::size_t bytes) {
  while (bytes > 0) {
    const std::size_t room = kBlock - filling_.size();
    const std::size_t part = std::min(room, bytes);
    filling_.insert(filling_.end(), data, data + part);
    data += part;
    bytes -= part;
    if (filling_.size() == kBlock) handOver();
  }
}

void HashPipe::handOver() {
  std::unique_lock lock(mutex_);
  // Holds the adding thread while eight blocks wait, which bounds the memory queued.
  changed_.wait(lock, [this]() { return waiting_.size() < kWaiting; });
  waiting_.push_back(std::move(filling_));
  if (spare_.empty()) {
    filling_ = {};
    filling_.reserve(kBlock);
  } else {
    filling_ = std::move(spare_.back());
    spare_.pop_back();
    filling_.clear();
  }
  lock.unlock();
  changed_.notify_all();
}

void HashPipe::hashBlocks() {
  for (;;) {
    std::vector<std::uint8_t> block;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this]() { return !waiting_.empty() || closing_; });
      // closing_ alone lets the queue drain first; abandon_ leaves at once.
      if (abandon_ || waiting_.empty()) return;
      block = std::move(waiting_.front());
      waiting_.pop_front();
    }
    changed_.notify_all();
    // Hashed outside the lock, so the adding thread can queue blocks meanwhile.
    hash_->update(block.data(), block.size());
    const std::lock_guard lock(mutex_);
    spare_.push_back(std::move(block));
  }
}

std::optional<platform::Sha256Digest> HashPipe::finish() {
  if (!filling_.empty()) handOver();
  {
    const std::lock_guard lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  // The hashing thread uses hash_ until it ends, so the digest is taken only after the join.
  if (thread_.joinable()) thread_.join();
  return hash_->finish();
}

}  // namespace copyengine
