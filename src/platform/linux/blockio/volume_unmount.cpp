// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/blockio/volume_unmount.h"

#include <sys/mount.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/linux/inventory/sysfs_attributes.h"
#include "platform/linux/inventory/sysfs_scan.h"

namespace linuxplatform {

// Given /mnt and then /mnt/in, /mnt/in goes first, since /mnt would be busy while something is
// mounted inside it.
platform::ErrorCode unmountAll(const std::vector<std::string>& mountPoints) {
  platform::ErrorCode first = platform::kSuccess;
  for (auto it = mountPoints.rbegin(); it != mountPoints.rend(); ++it) {
    if (::umount2(it->c_str(), 0) != 0 && first == platform::kSuccess) first = static_cast<platform::ErrorCode>(errno);
  }
  return first;
}

// A match by number or by source is enough. The source finds file systems such as btrfs, whose
// mounts show an anonymous device number.
bool anyMounted(const std::vector<std::pair<unsigned, unsigned>>& devices, const std::vector<std::string>& names,
                const std::vector<MountEntry>& mounts) {
  for (const auto& mount : mounts) {
    for (const auto& [major, minor] : devices) {
      if (mount.major == major && mount.minor == minor) return true;
    }
    for (const auto& name : names) {
      if (mount.source == "/dev/" + name) return true;
    }
  }
  return false;
}

bool mountedNow(const std::string& kernelName) {
  namespace fs = std::filesystem;
  std::vector<std::pair<unsigned, unsigned>> devices;
  std::vector<std::string> names;
  const auto add = [&](const fs::path& dir) {
    // Number and name are added together or not at all: a directory without a readable device
    // number adds neither.
    if (const auto dev = parseDevNumber(readKernelFile((dir / "dev").string()))) {
      devices.emplace_back(dev->major, dev->minor);
      names.push_back(dir.filename().string());
    }
  };
  const fs::path device = fs::path("/sys/class/block") / kernelName;
  add(device);
  std::error_code error;
  // The error code keeps a missing device from throwing here: its directory then simply yields no
  // partitions.
  for (const auto& sub : fs::directory_iterator(device, error)) {
    std::error_code ignored;
    // Only a partition's directory holds a file named partition, so others, such as queue or
    // holders, are passed over.
    if (fs::exists(sub.path() / "partition", ignored)) add(sub.path());
  }
  return anyMounted(devices, names, parseMountinfo(readKernelFile("/proc/self/mountinfo")));
}

std::vector<std::string> currentMountPoints(const std::string& kernelName) {
  // The volume pointer leads into this local inventory, so the mount points are returned as a
  // copy. An unknown name gives the same empty list as an unmounted volume.
  const Inventory inventory = scanInventory();
  const VolumeInfo* volume = inventory.volumeByName(kernelName);
  return volume == nullptr ? std::vector<std::string>{} : volume->mountPoints;
}

}  // namespace linuxplatform
