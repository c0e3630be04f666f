// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/session/linux_console.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

namespace linuxplatform {

namespace {

// Only a lock-free atomic may be touched from a signal handler.
std::atomic<bool> gInterrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

struct sigaction gPreviousInt {};
struct sigaction gPreviousTerm {};
struct sigaction gPreviousHup {};
struct sigaction gPreviousPipe {};

extern "C" void onInterrupt(int) { gInterrupted.store(true); }

void writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nowhere to write to: nothing more can be said
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

LinuxConsole::LinuxConsole() {
  gInterrupted.store(false);
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  // Transfers go on after the signal; the copy looks at the flag between its chunks.
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &action, &gPreviousInt);
  ::sigaction(SIGTERM, &action, &gPreviousTerm);
  // A closed terminal (a dropped ssh session) cancels as Ctrl+C does, and a reader that went away
  // (`| head`) costs only the output: neither may end the process in the middle of a write.
  ::sigaction(SIGHUP, &action, &gPreviousHup);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, &gPreviousPipe);
}

LinuxConsole::~LinuxConsole() {
  ::sigaction(SIGINT, &gPreviousInt, nullptr);
  ::sigaction(SIGTERM, &gPreviousTerm, nullptr);
  ::sigaction(SIGHUP, &gPreviousHup, nullptr);
  ::sigaction(SIGPIPE, &gPreviousPipe, nullptr);
}

void LinuxConsole::writeOutput(std::string_view text) { writeAll(STDOUT_FILENO, text); }
void LinuxConsole::writeError(std::string_view text) { writeAll(STDERR_FILENO, text); }
bool LinuxConsole::errorIsTerminal() const { return ::isatty(STDERR_FILENO) == 1; }
bool LinuxConsole::inputIsTerminal() const { return ::isatty(STDIN_FILENO) == 1; }

std::optional<std::string> LinuxConsole::readLine() {
  std::string line;
  for (;;) {
    if (gInterrupted.load()) return std::nullopt;
    // Waits in short steps so that Ctrl+C ends the wait even where a read would be restarted.
    pollfd input{STDIN_FILENO, POLLIN, 0};
    const int ready = ::poll(&input, 1, 100);
    if (ready < 0 && errno != EINTR) return std::nullopt;
    if (ready <= 0) continue;
    char c = 0;
    const ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) return line.empty() ? std::nullopt : std::optional<std::string>(line);
    if (n < 0) return std::nullopt;
    if (c == '\n') return line;
    line.push_back(c);
  }
}

bool LinuxConsole::interrupted() const { return gInterrupted.load(); }

}  // namespace linuxplatform
