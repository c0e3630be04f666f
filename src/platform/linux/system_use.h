// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether the running system stands on a block device: its root file system or swap space lies on
// it, directly or through a device stacked on it (device-mapper, md, a loop device). A restore
// refuses such a device before it unmounts anything: unmounting the system's other volumes first
// and then failing would leave the running machine worse off, and swap or a stacked device is
// not a mount, so nothing later would stop the write.
#include <map>
#include <string>
#include <vector>

#include "platform/linux/mountinfo.h"
#include "platform/os_result.h"

namespace linuxplatform {

// The block devices as the check sees them: filled from sysfs and /proc, or by a test.
struct BlockTree {
  struct Device {
    unsigned major = 0;
    unsigned minor = 0;
    std::vector<std::string> partitions;  // kernel names
    std::vector<std::string> holders;     // devices stacked on this one (its sysfs holders/)
  };
  std::map<std::string, Device> devices;  // by kernel name
  std::vector<MountEntry> mounts;
  std::vector<std::string> swaps;  // kernel names of the block devices swapped to
};

// kErrorSystemDisk when the device, a partition of it, or anything stacked on either holds the
// root file system or active swap; else kErrorVolumeInUse when another device is stacked on it
// or on a partition of it; else kSuccess.
platform::Status systemUse(const std::string& kernelName, const BlockTree& tree);

// The machine's block devices now.
BlockTree currentBlockTree();

// systemUse over the machine's devices now.
platform::Status systemUseNow(const std::string& kernelName);

}  // namespace linuxplatform
