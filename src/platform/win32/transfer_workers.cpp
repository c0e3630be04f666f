// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/transfer_workers.h"

#include <algorithm>
#include <chrono>

namespace win32 {

namespace {

// How long a cancel waits for a thread to end before it is asked again.
constexpr std::chrono::milliseconds kCancelAgain{10};

}  // namespace

// The entry is listed before its thread starts, so that a join or cancel can find it. The thread's
// pointer to it stays good when the vector grows, as the vector holds unique_ptrs.
void TransferWorkers::start(const std::function<void()>& work) {
  auto worker = std::make_unique<Worker>();
  Worker* own = worker.get();
  {
    const std::lock_guard lock(mutex_);
    workers_.push_back(std::move(worker));
  }
  try {
    own->thread = std::thread([this, own, work]() {
      {
        const std::lock_guard lock(mutex_);
        // Opened by the thread itself, under the lock the cancels read it with.
        // CancelSynchronousIo needs THREAD_TERMINATE access; if the open fails, the handle is not
        // valid and cancels pass this thread by.
        own->self =
            UniqueHandle(OpenThread(THREAD_TERMINATE | THREAD_QUERY_LIMITED_INFORMATION, FALSE, GetCurrentThreadId()));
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
    // No thread will ever set ended on this entry, so a join with cancel would wait for it
    // forever.
    workers_.pop_back();
    throw;
  }
}

void TransferWorkers::cancelInFlight() {
  const std::lock_guard lock(mutex_);
  for (const auto& worker : workers_) {
    if (!worker->ended && worker->self.valid()) calls_.cancelSynchronousIo(worker->self.get());
  }
}

void TransferWorkers::join(bool cancel) {
  if (cancel) {
    std::unique_lock lock(mutex_);
    const auto allEnded = [this]() {
      return std::all_of(workers_.begin(), workers_.end(), [](const auto& w) { return w->ended; });
    };
    while (!allEnded()) {
      for (const auto& worker : workers_) {
        if (!worker->ended && worker->self.valid()) calls_.cancelSynchronousIo(worker->self.get());
      }
      // Gives up the mutex while it waits, so threads can set ended; wakes when all have, or after
      // 10 ms to cancel again.
      changed_.wait_for(lock, kCancelAgain, allEnded);
    }
  }
  // Joined without the mutex, which a thread still needs to set ended.
  for (const auto& worker : workers_) {
    if (worker->thread.joinable()) worker->thread.join();
  }
}

}  // namespace win32
