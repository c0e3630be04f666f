// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/win_console.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

#include "platform/win32/text.h"
#include "platform/win32/windows_api.h"

namespace win32 {

namespace {

// The control handler runs on a thread of its own and reaches the program only through these.
std::atomic<bool> gInterrupted{false};
std::mutex gEndMutex;
std::condition_variable gEnded;
bool gConsoleEnded = false;  // guarded by gEndMutex

}  // namespace

BOOL WINAPI consoleControl(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
    gInterrupted.store(true);
    return TRUE;  // handled: the process is not ended, the job stops as Cancel stops it
  }
  // Logoff and shutdown come here only where user32 is not loaded; handled alike all the same.
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    // The system ends the process as soon as this returns, mid-write if a job still ran: no flush,
    // a held disk start lost. So the job is cancelled and waited for, as long as the system
    // allows a handler (about 5 s).
    gInterrupted.store(true);
    std::unique_lock<std::mutex> lock(gEndMutex);
    gEnded.wait_for(lock, kCloseWait, [] { return gConsoleEnded; });
    return TRUE;
  }
  return FALSE;
}

namespace {

bool isConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_CHAR &&
         GetConsoleMode(handle, &mode) != 0;
}

void writeTo(DWORD which, std::string_view text) {
  HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || text.empty()) return;
  if (isConsole(handle)) {
    const std::wstring wide = widen(std::string(text));
    DWORD written = 0;
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  // A pipe or a file takes the UTF-8 bytes as they are.
  while (!text.empty()) {
    DWORD written = 0;
    if (WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) == 0 || written == 0) {
      return;
    }
    text.remove_prefix(written);
  }
}

}  // namespace

WinConsole::WinConsole() {
  gInterrupted.store(false);
  {
    const std::lock_guard<std::mutex> lock(gEndMutex);
    gConsoleEnded = false;
  }
  SetConsoleCtrlHandler(consoleControl, TRUE);
}

WinConsole::~WinConsole() {
  // The program's work is over (its job closed and stored or cancelled): a close may end it now.
  {
    const std::lock_guard<std::mutex> lock(gEndMutex);
    gConsoleEnded = true;
  }
  gEnded.notify_all();
  SetConsoleCtrlHandler(consoleControl, FALSE);
}

void WinConsole::writeOutput(std::string_view text) { writeTo(STD_OUTPUT_HANDLE, text); }
void WinConsole::writeError(std::string_view text) { writeTo(STD_ERROR_HANDLE, text); }
bool WinConsole::errorIsTerminal() const { return isConsole(GetStdHandle(STD_ERROR_HANDLE)); }
bool WinConsole::inputIsTerminal() const { return isConsole(GetStdHandle(STD_INPUT_HANDLE)); }

std::optional<std::string> WinConsole::readLine() {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (!isConsole(input)) return std::nullopt;
  std::wstring line;
  for (;;) {
    if (gInterrupted.load()) return std::nullopt;
    wchar_t c = 0;
    DWORD read = 0;
    // Ctrl+C ends a console read with nothing read; the flag tells it from an empty line.
    if (ReadConsoleW(input, &c, 1, &read, nullptr) == 0) return std::nullopt;
    if (read == 0) continue;
    if (c == L'\r') continue;
    if (c == L'\n') return narrow(line);
    line.push_back(c);
  }
}

bool WinConsole::interrupted() const { return gInterrupted.load(); }

}  // namespace win32
