// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/win_done_signal.h"

namespace win32 {

void WinDoneSignal::jobEnded(const Notice&) {
  if (window_ == nullptr || IsWindow(window_) == FALSE) return;
  FLASHWINFO flash{};
  flash.cbSize = sizeof flash;
  flash.hwnd = window_;
  // Caption and button, until the window comes to the foreground.
  flash.dwFlags = FLASHW_ALL | FLASHW_TIMERNOFG;
  FlashWindowEx(&flash);
}

}  // namespace win32
