// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/system_use.h"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "platform/device_io.h"
#include "platform/linux/sysfs_attributes.h"
#include "platform/linux/sysfs_scan.h"

namespace linuxplatform {

namespace {

namespace fs = std::filesystem;

// Stacks are a few levels deep (partition, crypt, LVM); a longer chain is a loop in a test's tree.
constexpr int kMaxDepth = 16;

// With no device entry only the mount source can match, as there are no numbers to compare.
bool holdsRoot(const std::string& name, const BlockTree::Device* device, const std::vector<MountEntry>& mounts) {
  return std::any_of(mounts.begin(), mounts.end(), [&](const MountEntry& mount) {
    if (mount.mountPoint != "/") return false;
    // btrfs shows an anonymous device number: its source names the device.
    if (mount.source == "/dev/" + name) return true;
    return device != nullptr && mount.major == device->major && mount.minor == device->minor;
  });
}

// Walks up the holders depth first. With root on a logical volume, sda2 has the holder dm-0, whose
// numbers match the mount at "/", so kErrorSystemDisk comes back down to sda2.
platform::Status use(const std::string& name, const BlockTree& tree, int depth) {
  // Ends a circular chain. If a and b hold each other and neither has root or swap, the walk stops
  // at depth 17 and the result for a is still kErrorVolumeInUse, because a has a holder.
  if (depth > kMaxDepth) return platform::kSuccess;
  const auto found = tree.devices.find(name);
  const BlockTree::Device* device = found == tree.devices.end() ? nullptr : &found->second;
  // Comes before the null test below, so a name missing from the tree is still recognised by its
  // mount source or as swap.
  if (holdsRoot(name, device, tree.mounts) ||
      std::find(tree.swaps.begin(), tree.swaps.end(), name) != tree.swaps.end()) {
    return platform::kErrorSystemDisk;
  }
  if (device == nullptr || device->holders.empty()) return platform::kSuccess;
  for (const std::string& holder : device->holders) {
    if (use(holder, tree, depth + 1) == platform::kErrorSystemDisk) return platform::kErrorSystemDisk;
  }
  // Any holder is enough for this answer, so the loop need not look at the holders' own lesser
  // results.
  return platform::kErrorVolumeInUse;
}

std::vector<std::string> entryNames(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(dir, error)) names.push_back(entry.path().filename().string());
  return names;
}

// /proc/swaps: a header line, then the swapped-to path first on each line, escaped as in mountinfo.
std::vector<std::string> swappedDevices() {
  std::vector<std::string> names;
  std::istringstream lines(readKernelFile("/proc/swaps"));
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    // The path is cut at the first blank before it is unescaped: a space inside it is still
    // written as \040 at that point and cannot end it early.
    const std::string path = unescapeMountField(line.substr(0, line.find_first_of(" \t")));
    std::error_code error;
    // Following links turns a name such as /dev/mapper/swap into its node, for example /dev/dm-1,
    // whose last part is the kernel name that use compares.
    const fs::path real = fs::canonical(path, error);
    // A swap file lies in a mounted file system, which the mount rules already cover.
    if (!error && real.parent_path() == "/dev") names.push_back(real.filename().string());
  }
  return names;
}

}  // namespace

platform::Status systemUse(const std::string& kernelName, const BlockTree& tree) {
  platform::Status worst = use(kernelName, tree, 0);
  if (worst == platform::kErrorSystemDisk) return worst;
  if (const auto disk = tree.devices.find(kernelName); disk != tree.devices.end()) {
    for (const std::string& partition : disk->second.partitions) {
      // Partitions are not among a disk's holders, so they need a walk of their own. An in-use
      // partition does not end the loop, since a later one may hold root: sda1 in use and sda2
      // with root gives kErrorSystemDisk.
      const platform::Status status = use(partition, tree, 1);
      if (status == platform::kErrorSystemDisk) return status;
      if (status != platform::kSuccess) worst = status;
    }
  }
  return worst;
}

BlockTree currentBlockTree() {
  BlockTree tree;
  const fs::path root = "/sys/class/block";
  for (const std::string& name : entryNames(root)) {
    BlockTree::Device& device = tree.devices[name];
    if (const auto number = parseDevNumber(readKernelFile((root / name / "dev").string()))) {
      device.major = number->major;
      device.minor = number->minor;
    }
    device.holders = entryNames(root / name / "holders");
  }
  // A second pass, because a partition may be listed before its disk and the disk's entry must
  // exist to be found.
  for (const auto& [name, device] : tree.devices) {
    std::error_code error;
    if (!fs::exists(root / name / "partition", error)) continue;
    // Entries here are links into the device tree, where a partition's directory lies inside its
    // disk's: the real path ends in sda/sda1, so the parent directory names the disk.
    const fs::path real = fs::canonical(root / name, error);
    if (error) continue;
    const auto parent = tree.devices.find(real.parent_path().filename().string());
    if (parent != tree.devices.end()) parent->second.partitions.push_back(name);
  }
  tree.mounts = parseMountinfo(readKernelFile("/proc/self/mountinfo"));
  tree.swaps = swappedDevices();
  return tree;
}

platform::Status systemUseNow(const std::string& kernelName) { return systemUse(kernelName, currentBlockTree()); }

}  // namespace linuxplatform
