// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Loop devices over sparse files that a test makes for itself. Everything made here is undone by
// the destructor, also when the test fails: its mounts are unmounted, its partitions and the
// device are detached, its files removed.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/pattern_bytes.h"

namespace testsupport {

// Why loop-device tests cannot run on this machine, or empty when they can.
std::string loopDevicesUnavailable();

// Runs a program with arguments (no shell): its standard output, and whether it exited with 0.
struct CommandResult {
  bool ok = false;
  std::string output;
};
// input: a file for its standard input, or none.
CommandResult runCommand(const std::vector<std::string>& argv, const std::string& input = {});

class LoopDevice {
 public:
  // A sparse backing file of size bytes, attached with that logical sector size. Throws
  // std::runtime_error saying why when that fails.
  LoopDevice(std::uint64_t size, std::uint32_t sectorSize = 512);
  ~LoopDevice();
  LoopDevice(const LoopDevice&) = delete;
  LoopDevice& operator=(const LoopDevice&) = delete;

  [[nodiscard]] const std::string& path() const { return path_; }  // /dev/loopN
  [[nodiscard]] const std::string& name() const { return name_; }  // loopN
  [[nodiscard]] const std::string& backingFile() const { return backing_; }
  [[nodiscard]] const std::string& folder() const { return folder_; }  // the test's own temp folder
  [[nodiscard]] std::uint64_t size() const { return size_; }

  // Writes a partition table (sfdisk's script) and makes the kernel show the partitions.
  void partition(const std::string& sfdiskScript);
  // /dev/loopNpI and loopNpI
  [[nodiscard]] std::string partitionPath(int index) const;
  [[nodiscard]] std::string partitionName(int index) const;
  // mkfs.<type> with a label on the device or one of its partitions.
  void makeFileSystem(const std::string& devPath, const std::string& type, const std::string& label);
  // Mounts devPath on a new folder of the test's own and returns it: in the test's folder, or made
  // anew below parent (a place such as /var/tmp, where a user mounts by hand) and removed after.
  std::string mount(const std::string& devPath, const std::string& parent = {});
  // Whether the mount point is still mounted.
  [[nodiscard]] static bool isMounted(const std::string& mountPoint);
  // Makes devPath swap space and swaps to it until the destructor (or the test) turns it off.
  void swapOn(const std::string& devPath);
  // Whether the machine swaps to devPath now.
  [[nodiscard]] static bool swapsTo(const std::string& devPath);

  // Fills the device with bytes that differ at every offset (seeded), through the device itself.
  void fillPattern(std::uint32_t seed);
  // The device's whole contents, read through the device.
  [[nodiscard]] std::vector<std::uint8_t> contents() const;

 private:
  // Whether the kernel shows partitions of the device.
  [[nodiscard]] bool hasPartitions() const;

  std::string folder_;
  std::string backing_;
  std::string path_;
  std::string name_;
  std::uint64_t size_ = 0;
  std::vector<std::string> mounts_;
  std::vector<std::string> madeElsewhere_;  // folders made below another parent, removed after
  std::vector<std::string> swaps_;
  bool partitioned_ = false;
};

// A file's whole contents.
std::vector<std::uint8_t> fileContents(const std::string& path);
// Writes bytes as the whole file at path (made, or cut to them).
void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace testsupport
