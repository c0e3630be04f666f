#include "bench/bench_steps.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace bench {

double now() {
  using Clock = std::chrono::steady_clock;
  return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

int run(const std::string& command) { return std::system(command.c_str()); }

void writeRandomFile(const std::string& path, std::uint64_t bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot create " + path);
  std::vector<std::uint64_t> block(1 << 19);  // 4 MiB
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  for (std::uint64_t done = 0; done < bytes;) {
    for (std::uint64_t& word : block) {
      // xorshift64*: random enough that nothing compresses or dedups, and fast.
      state ^= state >> 12;
      state ^= state << 25;
      state ^= state >> 27;
      word = state * 0x2545F4914F6CDD1Dull;
    }
    const std::uint64_t room = bytes - done;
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

LoopDevice::LoopDevice(const std::string& backing) {
  if (::geteuid() != 0) return;
  FILE* pipe = ::popen(("losetup --find --show " + quoted(backing) + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return;
  std::array<char, 128> line{};
  if (std::fgets(line.data(), static_cast<int>(line.size()), pipe) != nullptr) path_ = line.data();
  ::pclose(pipe);
  while (!path_.empty() && (path_.back() == '\n' || path_.back() == ' ')) path_.pop_back();
  if (path_.rfind("/dev/loop", 0) != 0) path_.clear();
}

LoopDevice::~LoopDevice() {
  if (!path_.empty()) run("losetup --detach " + quoted(path_));
}

bool dropCaches() {
  ::sync();
  if (::geteuid() != 0) return false;
  std::ofstream control("/proc/sys/vm/drop_caches");
  control << "3\n";
  return static_cast<bool>(control);
}

}  // namespace bench
