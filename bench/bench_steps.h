// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The steps of the copy benchmark that talk to the machine: the data, the loop devices, the
// caches, the measured runs of dd and the engine, and cmp.
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// Seconds since an arbitrary start, monotonic.
double now();

// Writes bytes of random data to path and stores them; another seed gives other data.
void writeRandomFile(const std::string& path, std::uint64_t bytes, std::uint64_t seed);

// A loop device over a file, detached when this goes; empty path when none could be made. direct:
// the loop device reaches its file with direct I/O (as a disk is reached, past the page cache).
class LoopDevice {
 public:
  explicit LoopDevice(const std::string& backing, bool direct = false);
  ~LoopDevice();
  LoopDevice(const LoopDevice&) = delete;
  LoopDevice& operator=(const LoopDevice&) = delete;
  [[nodiscard]] const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// An open descriptor that keeps a block device's page cache alive between runs; the whole device
// is read once through it so the cache is full.
class HeldWarm {
 public:
  explicit HeldWarm(const std::string& path);
  ~HeldWarm();
  HeldWarm(const HeldWarm&) = delete;
  HeldWarm& operator=(const HeldWarm&) = delete;

 private:
  int fd_ = -1;
};

// Drops the clean pages of the page cache so the next read comes from the disk (what is to be
// dropped must have been stored first: see settle). Writes nothing: a global sync would also
// flush the file systems other programs have mounted. False when the cache could not be dropped.
bool dropCaches();

// Stores what was written in dir's file system and waits until what it does after a removal
// (its discards) has settled.
void settle(const std::string& dir);

// One measured process: wall seconds from its start to its end, its CPU seconds, its peak
// resident memory, its voluntary context switches, its exit status and what it printed.
struct Measured {
  double seconds = 0;
  double cpuSeconds = 0;
  double peakMiB = 0;
  long voluntarySwitches = 0;
  int status = -1;
  std::string output;
};
Measured runMeasured(const std::vector<std::string>& argv);

// Whether both files (or devices) hold the same bytes, their lengths included (cmp).
bool sameBytes(const std::string& a, const std::string& b);

// Runs a shell command; its exit status.
int run(const std::string& command);

// Quotes text for the shell.
std::string quoted(const std::string& text);

// The median and the extremes of a set of figures.
struct Spread {
  double median = 0;
  double min = 0;
  double max = 0;
};
Spread spread(std::vector<double> values);

}  // namespace bench
