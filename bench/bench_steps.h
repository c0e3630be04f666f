#pragma once
// The steps of the copy benchmark that talk to the machine: the source, the loop device, the
// caches, dd and cmp.
#include <cstdint>
#include <string>

namespace bench {

// Seconds since an arbitrary start, monotonic.
double now();

// Writes bytes of random data to path and stores them.
void writeRandomFile(const std::string& path, std::uint64_t bytes);

// A loop device over a file, detached when this goes; empty path when none could be made.
class LoopDevice {
 public:
  explicit LoopDevice(const std::string& backing);
  ~LoopDevice();
  LoopDevice(const LoopDevice&) = delete;
  LoopDevice& operator=(const LoopDevice&) = delete;
  [[nodiscard]] const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Writes dirty pages out and, as root, drops the page cache so the next read comes from the disk.
// False when the cache could not be dropped.
bool dropCaches();

// Runs a shell command; its exit status.
int run(const std::string& command);

// Quotes text for the shell.
std::string quoted(const std::string& text);

}  // namespace bench
