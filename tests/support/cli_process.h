// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A program run as a process of its own, with its standard input from /dev/null (no terminal)
// and its output and error caught in files, so that a test can watch them while it runs, stop it,
// signal it and read its exit code.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace testsupport {

class ChildProcess {
 public:
  // Starts argv[0] (a path) with argv. Throws std::runtime_error when it cannot.
  explicit ChildProcess(const std::vector<std::string>& argv);
  // A process still running is killed and waited for.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  [[nodiscard]] pid_t pid() const { return pid_; }
  void signal(int number) const;
  // Waits until condition holds on the error text so far, or the process ended, or the deadline
  // passed; whether the condition held.
  bool waitForError(const std::function<bool(const std::string&)>& condition,
                    std::chrono::milliseconds deadline = std::chrono::seconds(60));
  // Waits for the end; the exit code, or 128 + the signal that ended it. -1 after the deadline
  // (the process is then killed).
  int wait(std::chrono::milliseconds deadline = std::chrono::seconds(120));

  [[nodiscard]] std::string output() const;
  [[nodiscard]] std::string error() const;

 private:
  TempDir folder_{"sektoro-cli-run"};
  pid_t pid_ = -1;
  bool ended_ = false;
  int status_ = 0;
};

struct CliRun {
  int code = -1;
  std::string output;
  std::string error;
};

// Runs the program to its end.
CliRun runProcess(const std::vector<std::string>& argv);

}  // namespace testsupport
