// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A terminal for the command line's tests: what was written, answers to give, Ctrl+C on demand.
#include <atomic>
#include <deque>
#include <functional>
#include <string>
#include <thread>

#include "platform/console.h"

namespace testsupport {

class FakeConsole : public platform::Console {
 public:
  std::string output;
  std::string error;
  bool terminalError = false;
  bool terminalInput = false;
  std::deque<std::string> answers;  // lines typed in turn; none left: the input has ended
  std::atomic<bool> ctrlC{false};
  // Called at every look at Ctrl+C by the thread that made the console (the job's, in these
  // tests), e.g. to press it once a job is under way. A watcher's looks from another thread see
  // only whether it was pressed.
  std::function<void()> onLook;

  void writeOutput(std::string_view text) override { output += text; }
  void writeError(std::string_view text) override { error += text; }
  [[nodiscard]] bool errorIsTerminal() const override { return terminalError; }
  [[nodiscard]] bool inputIsTerminal() const override { return terminalInput; }
  std::optional<std::string> readLine() override {
    if (answers.empty()) return std::nullopt;
    std::string line = answers.front();
    answers.pop_front();
    return line;
  }
  [[nodiscard]] bool interrupted() const override {
    if (onLook && std::this_thread::get_id() == owner_) onLook();
    return ctrlC.load();
  }

 private:
  std::thread::id owner_ = std::this_thread::get_id();
};

}  // namespace testsupport
