// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Opening a web address as the desktop's user. This program runs elevated, and a browser started
// from it would run elevated too; the desktop's own shell (Explorer) runs unelevated, so the
// address is handed to it to open.
#include <string>

namespace win32 {

// Asks the desktop's shell to open the address, on a thread that joined COM. False when there is
// no desktop shell to ask (another shell, or none) or it refused.
bool openThroughDesktop(const std::wstring& address);

}  // namespace win32
