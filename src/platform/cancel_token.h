// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A cancel asked for on one thread and seen by the job it was made for on another. One token
// serves one job: a cancel that comes after the job has ended touches nothing else.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace platform {

class CancelToken {
 public:
  void request() {
    {
      const std::lock_guard lock(mutex_);
      requested_ = true;
    }
    changed_.notify_all();
  }

  [[nodiscard]] bool requested() const {
    const std::lock_guard lock(mutex_);
    return requested_;
  }

  // Waits at most timeout for a cancel; true once one has been asked for.
  template <class Rep, class Period>
  bool waitFor(std::chrono::duration<Rep, Period> timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this]() { return requested_; });
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool requested_ = false;
};

}  // namespace platform
