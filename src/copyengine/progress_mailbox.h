// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Progress handed from the worker to the main thread by time and by distance, not by chunk: the
// worker deposits every new figure, but asks for a delivery only when none is pending, the last
// request is at least an interval old (about 30 a second) and the figure has moved at least a step
// since it (16 MiB, or a 64th of a smaller job: a slow copy wakes the main thread no more often
// than a fast one per byte), or when the figure is the job's last. A delivery
// takes the latest figure, so the main thread applies figures in order; at the job's end it takes
// any figure no delivery has brought, so the bar always ends on the job's true figure.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

namespace copyengine {

class ProgressMailbox {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::nanoseconds kInterval = std::chrono::milliseconds(33);
  static constexpr std::int64_t kStepBytes = std::int64_t{16} << 20;
  static constexpr std::int64_t kStepsPerJob = 64;

  // Main thread, before a job's worker starts: nothing is pending or delivered yet. total is the
  // job's last figure and unitBytes the bytes of one unit of it; without them every figure may ask.
  void reset(std::int64_t total = 0, std::int64_t unitBytes = 0) {
    latest_.store(0);
    pending_.store(false);
    delivered_ = 0;
    lastRequest_ = Clock::time_point{};
    lastRequested_ = 0;
    step_ = 1;
    if (total > 0 && unitBytes > 0)
      step_ = std::max<std::int64_t>(1, std::min(kStepBytes / unitBytes, total / kStepsPerJob));
  }

  // Worker: stores the figure; true when the caller must post a delivery. A last figure asks for
  // one unless a delivery on its way will read it anyway.
  bool deposit(std::int64_t figure, bool last = false) {
    latest_.store(figure);
    Clock::time_point now{};
    if (!last) {
      if (pending_.load()) return false;
      const std::chrono::nanoseconds interval(interval_.load(std::memory_order_relaxed));
      // A distance either way: a verify's read-back starts a second pass from 0.
      const std::int64_t moved = figure >= lastRequested_ ? figure - lastRequested_ : lastRequested_ - figure;
      if (interval.count() != 0 && moved < step_) return false;
      now = Clock::now();
      if (now - lastRequest_ < interval) return false;
    }
    if (pending_.exchange(true)) return false;
    lastRequest_ = last ? Clock::now() : now;
    lastRequested_ = figure;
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
  // thread has taken, whatever the step (tests that look at every chunk's figure). Any thread.
  void setInterval(std::chrono::nanoseconds interval) { interval_.store(interval.count()); }

 private:
  std::atomic<std::int64_t> latest_{0};
  std::atomic<bool> pending_{false};
  std::atomic<std::int64_t> interval_{kInterval.count()};
  std::int64_t delivered_ = 0;      // main thread only
  Clock::time_point lastRequest_;   // worker only
  std::int64_t lastRequested_ = 0;  // worker only: the figure of the last request
  std::int64_t step_ = 1;           // set before the worker starts
};

}  // namespace copyengine
