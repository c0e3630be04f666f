// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/transfer/ring_workers.h"

#include <algorithm>
#include <chrono>

namespace transfer {

namespace {

// How long a cancel waits for a thread to end before it is asked again.
constexpr std::chrono::milliseconds kCancelAgain{10};

}  // namespace

void RingWorkers::start(const std::function<void()>& work) {
  auto worker = std::make_unique<Worker>();
  // Growing the vector moves only the unique_ptrs, so this address stays valid for the thread.
  Worker* own = worker.get();
  {
    const std::lock_guard lock(mutex_);
    workers_.push_back(std::move(worker));
  }
  try {
    own->thread = std::thread([this, own, work]() {
      {
        const std::lock_guard lock(mutex_);
        own->cancel = transfers_.cancelOfThisThread();
      }
      work();
      {
        const std::lock_guard lock(mutex_);
        own->ended = true;
      }
      changed_.notify_all();
    });
  } catch (...) {
    const std::lock_guard lock(mutex_);
    // No thread will set this entry's ended flag; left in, it would keep join(true) looping
    // forever.
    workers_.pop_back();
    throw;
  }
}

bool RingWorkers::allEnded() const {
  return std::all_of(workers_.begin(), workers_.end(), [](const auto& w) { return w->ended; });
}

void RingWorkers::cancelInFlight() {
  const std::lock_guard lock(mutex_);
  for (const auto& worker : workers_) {
    if (!worker->ended && worker->cancel) worker->cancel->cancel();
  }
}

void RingWorkers::join(bool cancel) {
  if (cancel) {
    std::unique_lock lock(mutex_);
    while (!allEnded()) {
      // A cancel that falls between two transfers is lost, so each round repeats it after at most
      // 10 ms; the wait releases the mutex so workers can set ended.
      for (const auto& worker : workers_) {
        if (!worker->ended && worker->cancel) worker->cancel->cancel();
      }
      changed_.wait_for(lock, kCancelAgain, [this]() { return allEnded(); });
    }
  }
  // Joined without the mutex, which a finishing worker still needs to set ended. The joinable
  // check lets the destructor's join(false) follow an earlier join(true).
  for (const auto& worker : workers_) {
    if (worker->thread.joinable()) worker->thread.join();
  }
}

}  // namespace transfer
