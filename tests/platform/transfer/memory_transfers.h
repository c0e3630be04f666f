// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A medium in memory behind a transfer ring's hook: it records every transfer as it starts, and
// fails, delays or holds the ones a test says. A held transfer never ends by itself: only a cancel
// of its thread ends it, as a card that stopped answering.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/transfer/positioned_transfers.h"

namespace ringtest {

constexpr platform::ErrorCode kCancelled = 995;
constexpr platform::ErrorCode kNoRoom = 29;
constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();

struct Transfer {
  bool write = false;
  std::uint64_t offset = 0;
  std::size_t bytes = 0;
};

struct Medium {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::byte> bytes;
  // Reads may reach this far: past it they fail (a device's end, or a file read past the cache
  // at its unaligned end). Reads past bytes.size() but within it come back short.
  std::uint64_t readable = kNever;
  std::uint64_t failAt = kNever;  // a transfer whose range holds this byte fails with failCode
  platform::ErrorCode failCode = 23;
  bool writesMoveNothing = false;
  std::uint64_t holdFrom = kNever;     // transfers from here on wait for a cancel
  std::size_t mostPerCall = 1U << 30;  // a transfer moves at most this much (short transfers)
  std::function<std::chrono::microseconds(std::uint64_t offset)> delay;
  std::vector<Transfer> started;
  std::set<std::thread::id> held;
  std::set<std::thread::id> cancelled;
  int cancels = 0;

  std::vector<Transfer> startedNow() {
    const std::lock_guard lock(mutex);
    return started;
  }
  std::vector<std::byte> contents() {
    const std::lock_guard lock(mutex);
    return bytes;
  }
};

class MemoryTransfers final : public transfer::PositionedTransfers {
 public:
  explicit MemoryTransfers(Medium& medium) : medium_(medium) {}

  transfer::Moved read(std::byte* into, std::size_t bytes, std::uint64_t offset) override {
    const transfer::Moved waited = begin(false, offset, bytes);
    if (waited.error != platform::kSuccess) return waited;
    const std::lock_guard lock(medium_.mutex);
    if (offset + bytes > medium_.readable) return {0, 87};
    const std::size_t size = medium_.bytes.size();
    const std::size_t n =
        offset >= size ? 0 : std::min({bytes, size - static_cast<std::size_t>(offset), medium_.mostPerCall});
    std::memcpy(into, medium_.bytes.data() + offset, n);
    return {n, platform::kSuccess};
  }

  transfer::Moved write(const std::byte* data, std::size_t bytes, std::uint64_t offset) override {
    const transfer::Moved waited = begin(true, offset, bytes);
    if (waited.error != platform::kSuccess) return waited;
    const std::lock_guard lock(medium_.mutex);
    if (medium_.writesMoveNothing) return {0, platform::kSuccess};
    const std::size_t n = std::min(bytes, medium_.mostPerCall);
    if (medium_.bytes.size() < offset + n) medium_.bytes.resize(static_cast<std::size_t>(offset + n));
    std::memcpy(medium_.bytes.data() + offset, data, n);
    return {n, platform::kSuccess};
  }

  std::unique_ptr<transfer::InFlightCancel> cancelOfThisThread() override {
    return std::make_unique<ThreadCancel>(medium_, std::this_thread::get_id());
  }
  [[nodiscard]] platform::ErrorCode cancelledCode() const override { return kCancelled; }
  [[nodiscard]] platform::ErrorCode noProgressCode() const override { return kNoRoom; }

 private:
  class ThreadCancel final : public transfer::InFlightCancel {
   public:
    ThreadCancel(Medium& medium, std::thread::id thread) : medium_(medium), thread_(thread) {}
    void cancel() override {
      {
        const std::lock_guard lock(medium_.mutex);
        ++medium_.cancels;
        // Like the system's cancel: nothing in flight, nothing cancelled.
        if (medium_.held.count(thread_) != 0) medium_.cancelled.insert(thread_);
      }
      medium_.changed.notify_all();
    }

   private:
    Medium& medium_;
    std::thread::id thread_;
  };

  // Records the transfer, then delays, holds or fails it as the medium says.
  transfer::Moved begin(bool write, std::uint64_t offset, std::size_t bytes) {
    std::chrono::microseconds pause{0};
    {
      std::unique_lock lock(medium_.mutex);
      medium_.started.push_back({write, offset, bytes});
      if (offset + bytes > medium_.holdFrom) {
        const std::thread::id self = std::this_thread::get_id();
        medium_.held.insert(self);
        medium_.changed.notify_all();
        medium_.changed.wait(lock, [this, self]() { return medium_.cancelled.count(self) != 0; });
        medium_.held.erase(self);
        medium_.cancelled.erase(self);
        return {0, kCancelled};
      }
      if (offset <= medium_.failAt && medium_.failAt < offset + bytes) return {0, medium_.failCode};
      if (medium_.delay) pause = medium_.delay(offset);
    }
    std::this_thread::sleep_for(pause);
    return {};
  }

  Medium& medium_;
};

}  // namespace ringtest
