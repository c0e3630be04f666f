// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Port: the view's message loop. The application keeps its own queue of work for the main thread;
// the loop only runs it when woken.
namespace platform {

class EventLoop {
 public:
  virtual ~EventLoop() = default;
  // From any thread: have the main thread call Application->ProcessMessages() soon.
  virtual void wake() = 0;
  // Main thread: run until quit().
  virtual void run() = 0;
  virtual void quit() = 0;
};

}  // namespace platform
