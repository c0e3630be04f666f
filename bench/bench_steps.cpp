// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/bench_steps.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace bench {

// Prepares the machine between benchmark runs and measures child processes, through Linux system
// calls and shell tools. Paths placed in a shell command go through quoted() and then run(),
// except when a loop device is attached, where popen is needed to read its name back. runMeasured
// starts its program directly, without a shell, and times it with now(). settle has to come before
// dropCaches, because the kernel does not drop dirty pages. Without root, LoopDevice ends up with
// an empty path and dropCaches returns false; neither throws.
double now() {
  using Clock = std::chrono::steady_clock;
  return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

std::string quoted(const std::string& text) {
  std::string out = "'";
  // A single quote cannot be escaped inside single quotes, so each one closes the string, adds an
  // escaped quote and reopens it: it's becomes 'it'\''s'.
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Returns the wait status as std::system gives it, so exit code 1 arrives as 256; compare it only
// with 0.
int run(const std::string& command) { return std::system(command.c_str()); }

void writeRandomFile(const std::string& path, std::uint64_t bytes, std::uint64_t seed) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot create " + path);
  std::vector<std::uint64_t> block(1 << 19);  // 4 MiB
  // The multiplier is odd, so a nonzero seed gives a nonzero state; from state 0 the shifts below
  // would yield only zeros.
  std::uint64_t state = 0x9E3779B97F4A7C15ull * seed;
  for (std::uint64_t done = 0; done < bytes;) {
    for (std::uint64_t& word : block) {
      // xorshift64*: random enough that nothing compresses or dedups, and fast.
      state ^= state >> 12;
      state ^= state << 25;
      state ^= state >> 27;
      word = state * 0x2545F4914F6CDD1Dull;
    }
    const std::uint64_t room = bytes - done;
    // The last block is cut to what is left: 6 MiB is written as 4 MiB, then 2 MiB.
    const std::size_t count = room < block.size() * 8 ? static_cast<std::size_t>(room) : block.size() * 8;
    if (::write(fd, block.data(), count) != static_cast<ssize_t>(count)) {
      ::close(fd);
      throw std::runtime_error("cannot write " + path);
    }
    done += count;
  }
  ::fsync(fd);
  ::close(fd);
}

LoopDevice::LoopDevice(const std::string& backing, bool direct) {
  if (::geteuid() != 0) return;
  const std::string options = direct ? "--direct-io=on " : "";
  FILE* pipe = ::popen(("losetup --find --show " + options + quoted(backing) + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return;
  std::array<char, 128> line{};
  if (std::fgets(line.data(), static_cast<int>(line.size()), pipe) != nullptr) path_ = line.data();
  ::pclose(pipe);
  while (!path_.empty() && (path_.back() == '\n' || path_.back() == ' ')) path_.pop_back();
  // Anything but a loop device name counts as no device, which also keeps the destructor from
  // detaching it.
  if (path_.rfind("/dev/loop", 0) != 0) path_.clear();
}

LoopDevice::~LoopDevice() {
  if (!path_.empty()) run("losetup --detach " + quoted(path_));
}

HeldWarm::HeldWarm(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
  if (fd_ < 0) throw std::runtime_error("cannot open " + path);
  std::vector<char> buffer(4 << 20);
  while (::read(fd_, buffer.data(), buffer.size()) > 0) {
  }
}

HeldWarm::~HeldWarm() { ::close(fd_); }

bool dropCaches() {
  if (::geteuid() != 0) return false;
  std::ofstream control("/proc/sys/vm/drop_caches");
  control << "3\n";
  return static_cast<bool>(control);
}

void settle(const std::string& dir) {
  run("sync -f " + quoted(dir));
  std::this_thread::sleep_for(std::chrono::seconds(1));
}

Measured runMeasured(const std::vector<std::string>& argv) {
  std::array<int, 2> pipeEnds{};
  if (::pipe2(pipeEnds.data(), O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
  std::vector<char*> args;
  // The pointers refer to argv's own strings, which outlive the fork and exec.
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  Measured measured;
  const double start = now();
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("cannot fork");
  if (child == 0) {
    ::dup2(pipeEnds[1], STDOUT_FILENO);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(pipeEnds[1]);
  std::array<char, 4096> chunk{};
  // The pipe is drained before the wait, as a child blocked on a full pipe would never exit.
  // Reading ends once every write end is closed, the parent's included.
  for (ssize_t n = 0; (n = ::read(pipeEnds[0], chunk.data(), chunk.size())) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    measured.output.append(chunk.data(), static_cast<std::size_t>(n));
  }
  ::close(pipeEnds[0]);
  int status = 0;
  rusage usage{};
  // wait4 gives the usage of this child and the descendants it waited for, so the commands of a sh
  // pipeline count too.
  while (::wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  measured.seconds = now() - start;
  const auto secondsOf = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  measured.cpuSeconds = secondsOf(usage.ru_utime) + secondsOf(usage.ru_stime);
  // Linux gives ru_maxrss in KiB.
  measured.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  measured.voluntarySwitches = usage.ru_nvcsw;
  // Death by a signal is reported as shells do: signal 9 gives 137.
  measured.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return measured;
}

bool sameBytes(const std::string& a, const std::string& b) { return run("cmp -s " + quoted(a) + " " + quoted(b)) == 0; }

Spread spread(std::vector<double> values) {
  if (values.empty()) return {};
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  // An even count averages the middle two: 1, 2, 3, 10 gives 2.5.
  const double median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  return {median, values.front(), values.back()};
}

}  // namespace bench
