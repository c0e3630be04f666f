// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/cli_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace testsupport {

namespace {

// A file that cannot be opened reads as empty text, which a parent may meet before the child has
// created its files.
std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv) {
  const std::string out = folder_.file("stdout");
  const std::string err = folder_.file("stderr");
  // Built before the fork, so that the child only makes system calls until execv. The pointers
  // borrow from argv's strings, and execv needs the closing nullptr.
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("cannot fork");
  if (pid_ == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // _exit skips the exit handlers and stream buffers inherited from the test. A failure in the
    // child cannot throw in the parent: it shows as exit code 126 here, or 127 when execv fails.
    if (in < 0 || o < 0 || e < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(o, 1);
    ::dup2(e, 2);
    // A new process group: a signal meant for the test never reaches the program by accident.
    ::setpgid(0, 0);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
}

ChildProcess::~ChildProcess() {
  // Once reaped, the pid may belong to another process, so it must not be killed again.
  if (!ended_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status_, 0);
  }
}

void ChildProcess::signal(int number) const { ::kill(pid_, number); }

bool ChildProcess::waitForError(const std::function<bool(const std::string&)>& condition,
                                std::chrono::milliseconds deadline) {
  const auto until = std::chrono::steady_clock::now() + deadline;
  while (std::chrono::steady_clock::now() < until) {
    if (condition(error())) return true;
    if (!ended_ && ::waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
    // The text is read once more after the end, as the process may have written between the last
    // check and its exit.
    if (ended_) return condition(error());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

int ChildProcess::wait(std::chrono::milliseconds deadline) {
  const auto until = std::chrono::steady_clock::now() + deadline;
  while (!ended_) {
    if (::waitpid(pid_, &status_, WNOHANG) == pid_) {
      ended_ = true;
      break;
    }
    if (std::chrono::steady_clock::now() >= until) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status_, 0);
      // Marks the process as reaped, so the destructor leaves the pid alone.
      ended_ = true;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // An exit with 3 gives 3; an end by SIGKILL, signal 9, gives 137.
  if (WIFEXITED(status_)) return WEXITSTATUS(status_);
  if (WIFSIGNALED(status_)) return 128 + WTERMSIG(status_);
  return -1;
}

std::string ChildProcess::output() const { return readAll(folder_.file("stdout")); }
std::string ChildProcess::error() const { return readAll(folder_.file("stderr")); }

CliRun runProcess(const std::vector<std::string>& argv) {
  ChildProcess child(argv);
  CliRun run;
  // Waiting comes first, so that both files are complete when read. After the deadline the code is
  // -1 and the texts hold what was written until the kill.
  run.code = child.wait();
  run.output = child.output();
  run.error = child.error();
  return run;
}

}  // namespace testsupport
