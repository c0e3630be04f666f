// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The terminal on Linux: file descriptors 0 to 2, and SIGINT and SIGTERM turned into a flag.
#include "platform/console.h"

namespace linuxplatform {

// One per process: it takes over SIGINT and SIGTERM for its life and gives them back after.
class LinuxConsole : public platform::Console {
 public:
  LinuxConsole();
  ~LinuxConsole() override;
  LinuxConsole(const LinuxConsole&) = delete;
  LinuxConsole& operator=(const LinuxConsole&) = delete;

  void writeOutput(std::string_view text) override;
  void writeError(std::string_view text) override;
  [[nodiscard]] bool errorIsTerminal() const override;
  [[nodiscard]] bool inputIsTerminal() const override;
  std::optional<std::string> readLine() override;
  [[nodiscard]] bool interrupted() const override;
};

}  // namespace linuxplatform
