// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main thread's message loop, woken through a hidden message-only window: a post from any
// thread becomes a window message, and the window's handler runs the application's queue.
#include <atomic>
#include <functional>

#include "platform/event_loop.h"
#include "platform/win32/windows_api.h"

namespace win32 {

class WinEventLoop final : public platform::EventLoop {
 public:
  WinEventLoop();
  ~WinEventLoop() override;
  WinEventLoop(const WinEventLoop&) = delete;
  WinEventLoop& operator=(const WinEventLoop&) = delete;

  void wake() override;
  void run() override;
  void quit() override;

  // Lets a view take a message before it is dispatched (keyboard navigation in its windows).
  std::function<bool(MSG&)> preTranslate;

 private:
  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  HWND window_ = nullptr;
  DWORD mainThread_;
  // One wake message at a time: a burst of posts must not fill the thread's message queue.
  std::atomic<bool> wakePending_{false};
};

}  // namespace win32
