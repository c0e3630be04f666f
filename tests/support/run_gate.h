// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Holds a worker after each run call until the test lets it go on, so the main thread can look
// at the window between two chunks. The run call itself is untouched; the wait comes after it.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "platform/worker/id_thread_component.h"

namespace testsupport {

class RunGate {
 public:
  // Wraps worker's run handler; counts its calls.
  explicit RunGate(worker::TIdThreadComponent& worker) : worker_(worker), inner_(worker.OnRun) {
    worker.OnRun = [this](worker::TIdThreadComponent* sender) {
      inner_(sender);
      std::unique_lock lock(mutex_);
      ++calls_;
      changed_.notify_all();
      // A worker that was told to stop makes no further call: it need not wait.
      while (!(permits_ > 0 || open_ || sender->StopRequested())) changed_.wait_for(lock, std::chrono::milliseconds(1));
      if (permits_ > 0) --permits_;
    };
  }
  // Puts the run handler back; the worker must have ended.
  ~RunGate() { worker_.OnRun = inner_; }
  RunGate(const RunGate&) = delete;
  RunGate& operator=(const RunGate&) = delete;

  // Lets the worker go on after n more run calls.
  void allow(int n = 1) {
    const std::lock_guard lock(mutex_);
    permits_ += n;
    changed_.notify_all();
  }
  // Lets the worker run freely from now on.
  void open() {
    const std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  [[nodiscard]] int calls() {
    const std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  worker::TIdThreadComponent& worker_;
  worker::TIdThreadComponent::TRunEvent inner_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int permits_ = 0;
  int calls_ = 0;
  bool open_ = false;
};

}  // namespace testsupport
