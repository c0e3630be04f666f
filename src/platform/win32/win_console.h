// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The console on Windows: the standard handles, UTF-16 on a console and UTF-8 through pipes and
// files, and Ctrl+C and Ctrl+Break turned into a flag.
#include "platform/console.h"

namespace win32 {

// One per process: it holds the console's control handler for its life.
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
