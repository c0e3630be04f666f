#pragma once
// From the block devices the kernel shows and the mount table to what the logic names: the N-th
// whole disk is PhysicalDriveN, volumes (partitions and whole-device file systems) get letters.
// Pure: the OS side gathers the facts, this decides.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/mountinfo.h"

namespace linuxplatform {

// What a whole block device is, from its kernel name.
enum class DeviceKind {
  Disk,       // sd*, hd*, vd*, xvd*, nvme*n*, mmcblk*, loop devices with a backing file
  Optical,    // sr*
  RamBacked,  // ram*, zram*
  Other,      // anything else (dm-*, md*, ...): never a PhysicalDrive, may hold a volume
  Absent,     // a loop device without a backing file: nothing there
};

DeviceKind classifyWholeDevice(std::string_view name, bool hasBackingFile);

// Kernel names in order, with runs of digits compared as numbers (loop2 before loop10).
bool kernelNameLess(std::string_view a, std::string_view b);

// One block device as sysfs shows it.
struct BlockNode {
  std::string name;    // kernel name: sdb, sdb1, loop0p1
  std::string parent;  // a partition's whole device; empty for a whole device
  unsigned major = 0;
  unsigned minor = 0;
  bool removable = false;       // whole devices: the medium can be taken out
  bool hasBackingFile = false;  // loop devices: one is attached
  bool hasPartitions = false;   // whole devices
  bool hasFileSystem = false;   // whole devices without partitions: a file system on the device itself
};

struct DiskInfo {
  int number = 0;
  std::string name;
};

struct VolumeInfo {
  char letter = 0;
  std::string name;                      // kernel name of the volume's device
  std::optional<int> diskNumber;         // the PhysicalDrive it lies on
  int driveType = 0;                     // the system's drive-type code
  std::vector<std::string> mountPoints;  // in mount order
};

struct Inventory {
  std::vector<DiskInfo> disks;
  std::vector<VolumeInfo> volumes;
  std::vector<std::string> all;  // every block device name present, partitions too

  [[nodiscard]] const DiskInfo* diskByNumber(int number) const;
  [[nodiscard]] const VolumeInfo* volumeByLetter(char letter) const;  // either case
  [[nodiscard]] const VolumeInfo* volumeByName(std::string_view name) const;
};

// The volume mounted on "/" is C:, the others get D: onward in kernel-name order; A: and B: stay
// free, and volumes past Z: get no letter (so they are not reachable). Disks are numbered from 0
// in kernel-name order.
Inventory buildInventory(std::vector<BlockNode> nodes, const std::vector<MountEntry>& mounts);

}  // namespace linuxplatform
