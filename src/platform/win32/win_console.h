// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The console on Windows: the standard handles, UTF-16 on a console and UTF-8 through pipes and
// files, Ctrl+C and Ctrl+Break turned into a flag, and a close of the console waiting for the job.
#include <chrono>

#include "platform/console.h"
#include "platform/win32/windows_macros.h"

namespace win32 {

// How long a close of the console or the session's end waits for the job to stop: about what
// the system gives a control handler before it ends the process anyway.
constexpr std::chrono::milliseconds kCloseWait{5000};

// The console's control handler. Ctrl+C and Ctrl+Break set the flag interrupted() reads. A close
// of the console window sets it too and then waits, at most kCloseWait, until the WinConsole is
// destroyed: the program has stopped its job and stored what it must. A logoff or shutdown
// reaches a handler only in a process that loads neither user32 nor gdi32; sektoro-cli loads
// user32 and learns of them through a hidden window (SessionEndWindow), which ends the job the
// same way by calling this with CTRL_CLOSE_EVENT.
BOOL WINAPI consoleControl(DWORD event);

// One per process: it holds the console's control handler for its life; its end tells a waiting
// close that the program's work is over.
class WinConsole final : public platform::Console {
 public:
  WinConsole();
  ~WinConsole() override;
  WinConsole(const WinConsole&) = delete;
  WinConsole& operator=(const WinConsole&) = delete;

  void writeOutput(std::string_view text) override;
  void writeError(std::string_view text) override;
  [[nodiscard]] bool errorIsTerminal() const override;
  [[nodiscard]] bool inputIsTerminal() const override;
  std::optional<std::string> readLine() override;
  [[nodiscard]] bool interrupted() const override;
};

}  // namespace win32
