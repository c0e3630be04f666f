// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/holder_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace testsupport {

namespace {

// In the child, between fork and exit: only calls that are safe there.
[[noreturn]] void holdExclusively(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_EXCL);
  if (fd < 0 || ::write(STDOUT_FILENO, "ready", 5) != 5) ::_exit(1);
  // Until the test closes the other end; a signal that interrupts the wait does not end the hold.
  char c = 0;
  for (;;) {
    const ssize_t got = ::read(STDIN_FILENO, &c, 1);
    if (got > 0 || (got < 0 && errno == EINTR)) continue;
    break;
  }
  ::_exit(0);
}

}  // namespace

HolderProcess::HolderProcess(const std::vector<std::string>& argv) {
  int input[2];
  int output[2];
  if (::pipe2(input, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  if (::pipe2(output, O_CLOEXEC) != 0) {
    ::close(input[0]);
    ::close(input[1]);
    throw std::runtime_error("pipe");
  }
  const bool exclusive = argv.size() == 2 && argv[0] == kExclusive;
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ == 0) {
    // dup2 clears close-on-exec on the copies: the command keeps its input and output. The pipes'
    // own ends go now, not only at exec: a child that kept the input's other end would never see
    // it close.
    ::dup2(input[0], STDIN_FILENO);
    ::dup2(output[1], STDOUT_FILENO);
    for (const int end : {input[0], input[1], output[0], output[1]}) {
      if (end != STDIN_FILENO && end != STDOUT_FILENO) ::close(end);
    }
    if (exclusive) holdExclusively(args[1]);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(input[0]);
  ::close(output[1]);
  toChild_ = input[1];
  if (pid_ < 0) {
    ::close(output[0]);
    return;
  }
  char said[5] = {};
  std::size_t got = 0;
  while (got < sizeof said) {
    const ssize_t n = ::read(output[0], said + got, sizeof said - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ready_ = got == sizeof said && std::memcmp(said, "ready", sizeof said) == 0;
  ::close(output[0]);
}

bool HolderProcess::stillHolds() {
  if (pid_ <= 0 || ended_) return false;
  int status = 0;
  ended_ = ::waitpid(pid_, &status, WNOHANG) == pid_;
  return ready_ && !ended_;
}

HolderProcess::~HolderProcess() {
  ::close(toChild_);  // its input ends: it lets go and ends
  if (pid_ > 0 && !ended_) {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
}

}  // namespace testsupport
