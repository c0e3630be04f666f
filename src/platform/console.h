// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Port: the terminal of a program run from a command line: its output and error streams, a line
// typed in answer to a question, and Ctrl+C.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class Console {
 public:
  virtual ~Console() = default;
  // Written at once, without buffering.
  virtual void writeOutput(std::string_view text) = 0;
  virtual void writeError(std::string_view text) = 0;
  [[nodiscard]] virtual bool errorIsTerminal() const = 0;
  [[nodiscard]] virtual bool inputIsTerminal() const = 0;
  // A line typed on the input, without its end; nothing at the input's end or once Ctrl+C was
  // pressed.
  virtual std::optional<std::string> readLine() = 0;
  // Whether Ctrl+C (or a request to terminate) came since the console was made. From any thread.
  [[nodiscard]] virtual bool interrupted() const = 0;
};

}  // namespace platform
