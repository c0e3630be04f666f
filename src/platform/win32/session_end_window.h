// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A console program's way to learn of the session's end. A process that loads user32 (as
// sektoro-cli does) gets no CTRL_LOGOFF_EVENT or CTRL_SHUTDOWN_EVENT at its console control
// handler; a hidden top-level window gets WM_QUERYENDSESSION and WM_ENDSESSION instead. This one
// lives on a thread of its own, as the program's own thread runs the job and serves no messages,
// and hands those messages to a SessionEndGuard.
#include <thread>

#include "platform/win32/session_end_guard.h"
#include "platform/win32/windows_api.h"

namespace win32 {

class SessionEndWindow {
 public:
  // Made and attached to the guard before this returns; a window that cannot be made leaves the
  // guard without one (the session's end then goes as the system sees fit).
  explicit SessionEndWindow(SessionEndGuard& guard);
  ~SessionEndWindow();
  SessionEndWindow(const SessionEndWindow&) = delete;
  SessionEndWindow& operator=(const SessionEndWindow&) = delete;

  // Null where none could be made.
  [[nodiscard]] HWND window() const { return window_; }

 private:
  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void run(HANDLE made);

  SessionEndGuard& guard_;
  HWND window_ = nullptr;
  std::thread thread_;
};

}  // namespace win32
