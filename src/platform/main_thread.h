// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Port: how a subsystem reaches the main thread. It is handed in, so that a job can report to the
// window, to a terminal or to a benchmark without knowing which one runs it.
#include <functional>

namespace platform {

class MainThread {
 public:
  virtual ~MainThread() = default;
  // From any thread: run work on the main thread later, in the order posted.
  virtual void post(std::function<void()> work) = 0;
  // From any thread: run work on the main thread and wait until it has run (at once when called
  // on the main thread).
  virtual void send(const std::function<void()>& work) = 0;
};

}  // namespace platform
