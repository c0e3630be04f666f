// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The done-signal port on Windows: the main window's taskbar button flashes until the user comes
// back to the window. What the job was is on the window's own message.
#include "platform/done_signal.h"
#include "platform/win32/windows_api.h"

namespace win32 {

class WinDoneSignal final : public platform::DoneSignal {
 public:
  // The window whose button flashes; null (the default): nothing flashes.
  void setWindow(HWND window) { window_ = window; }
  void jobEnded(const Notice& notice) override;

 private:
  HWND window_ = nullptr;
};

}  // namespace win32
