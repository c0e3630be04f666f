// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether the running system stands on a block device: a file system it runs from (root, /boot,
// /home, /usr, /var ...) or its swap space (a partition or a swap file) lies on it, directly, as
// one member of a multi-device file system, or through a device stacked on it (device-mapper, md,
// a loop device). A restore refuses such a device before it unmounts anything: unmounting the
// system's other volumes first and then failing would leave the running machine worse off, and
// swap or a stacked device is not a mount, so nothing later would stop the write.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/linux/inventory/mountinfo.h"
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
  std::vector<std::string> swaps;  // kernel names of the block devices swapped to, or that hold a swap file
  // The members of each multi-device file system (btrfs: /sys/fs/btrfs/UUID/devices), by kernel name.
  std::vector<std::vector<std::string>> fileSystemMembers;
  // A device name as a mount's source or a swap file's place gives it (/dev/disk/by-uuid/...,
  // /dev/mapper/...), resolved to a kernel name; empty when it names no block device.
  std::function<std::string(const std::string& path)> resolvePath;
  // A swap file whose file system could not be found: the system stands on something unknown.
  bool swapUnplaced = false;
  // The mount points the system's configuration makes (configured_mounts.h).
  std::set<std::string> configuredMounts;
};

// Whether a mount point is one the running system needs: the root, the folders of the system's
// own files and its users' homes themselves, and every mount point the system's configuration
// makes (configured). A folder mounted by hand below them (/var/tmp/x, ~/stick) is not.
bool isSystemMountPoint(const std::string& mountPoint, const std::set<std::string>& configured);

// kErrorSystemDisk when the device, a partition of it, or anything stacked on either holds a
// system mount or active swap; kErrorSystemUnknown when a system mount or a swap file lies on
// nothing the tree can name (then no device can be known to be free of it); else
// kErrorVolumeInUse when another device is stacked on it or on a partition of it; else kSuccess.
// about, where given, gets the mount point (or the swap space) a kErrorSystemDisk is about.
platform::Status systemUse(const std::string& kernelName, const BlockTree& tree, std::string* about = nullptr);

// Whether something a restore cannot take off holds the device or one of its partitions: it is
// claimed exclusively (another program's exclusive open, a mount in another mount namespace)
// while neither a mount seen here nor this process's own hold explains the claim. Asked before
// anything is unmounted: kErrorVolumeInUse then (or the refusal the probe met), else kSuccess.
// claimed(name): kSuccess when an exclusive open of that device works now, kErrorVolumeInUse when
// it is held (what cannot be told counts as held), or another refusal that stops the job as it
// stands (the system's policy said no); ours(name): whether this process holds it exclusively.
using ClaimProbe = std::function<platform::Status(const std::string& kernelName)>;
using DeviceTest = std::function<bool(const std::string& kernelName)>;
platform::Status outsideHolders(const std::string& kernelName, const BlockTree& tree, const ClaimProbe& claimed,
                                const DeviceTest& ours);

// Whether the device of that kernel name is mounted in this mount namespace (not its partitions).
bool mountedHere(const std::string& kernelName, const BlockTree& tree);

// Where the device or one of its partitions is mounted in this mount namespace, in mount order.
std::vector<std::string> mountPointsHere(const std::string& kernelName, const BlockTree& tree);

// The machine's block devices now.
BlockTree currentBlockTree();

// systemUse over the machine's devices now.
platform::Status systemUseNow(const std::string& kernelName);

// An exclusive open of /dev/NAME, tried now and let go at once: kSuccess, or why it failed.
platform::Status exclusiveOpenNow(const std::string& kernelName);

// A ClaimProbe for a process that opens devices itself: any failed exclusive open is a holder,
// but for a user without the rights to look, whom nothing can unmount for: there the job's own
// exclusive open decides.
platform::Status claimedNow(const std::string& kernelName);

}  // namespace linuxplatform
