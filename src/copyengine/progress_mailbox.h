// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Progress handed from the worker to the main thread by time, not by chunk: the worker deposits
// every new figure, but asks for a delivery only when none is pending and the last request is at
// least an interval old (about 30 a second), or when the figure is the job's last. A delivery
// takes the latest figure, so the main thread applies figures in order; at the job's end it takes
// any figure no delivery has brought, so the bar always ends on the job's true figure.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

namespace copyengine {

class ProgressMailbox {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::nanoseconds kInterval = std::chrono::milliseconds(33);

  // Main thread, before a job's worker starts: nothing is pending or delivered yet.
  void reset() {
    latest_.store(0);
    pending_.store(false);
    delivered_ = 0;
    lastRequest_ = Clock::time_point{};
  }

  // Worker: stores the figure; true when the caller must post a delivery. A last figure asks for
  // one unless a delivery on its way will read it anyway.
  bool deposit(std::int64_t figure, bool last = false) {
    latest_.store(figure);
    Clock::time_point now{};
    if (!last) {
      if (pending_.load()) return false;
      now = Clock::now();
      if (now - lastRequest_ < std::chrono::nanoseconds(interval_.load(std::memory_order_relaxed))) return false;
    }
    if (pending_.exchange(true)) return false;
    lastRequest_ = last ? Clock::now() : now;
    return true;
  }

  // Main thread, in the delivery: the pending mark is cleared before the figure is read, so a
  // figure deposited meanwhile either is read now or can ask for a delivery of its own.
  // Sequentially consistent on purpose: the clear must not pass the read.
  std::int64_t collect() {
    pending_.store(false);
    delivered_ = latest_.load();
    return delivered_;
  }

  // Main thread, at the job's end, after every delivery the worker posted: the last figure if no
  // delivery brought it.
  std::optional<std::int64_t> undelivered() {
    const std::int64_t figure = latest_.load();
    if (figure == delivered_) return std::nullopt;
    delivered_ = figure;
    return figure;
  }

  // The least time between two requests; zero asks for a delivery after every figure the main
  // thread has taken (tests that look at every chunk's figure). Any thread.
  void setInterval(std::chrono::nanoseconds interval) { interval_.store(interval.count()); }

 private:
  std::atomic<std::int64_t> latest_{0};
  std::atomic<bool> pending_{false};
  std::atomic<std::int64_t> interval_{kInterval.count()};
  std::int64_t delivered_ = 0;     // main thread only
  Clock::time_point lastRequest_;  // worker only
};

}  // namespace copyengine
