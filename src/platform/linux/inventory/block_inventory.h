// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// From the block devices the kernel shows and the mount table to what the logic names: whole disks
// are PhysicalDriveN, volumes (partitions and whole-device file systems) get letters. Names are
// kept by a NameKeeper from one listing to the next. Pure: the OS side gathers the facts, this
// decides.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/inventory/mountinfo.h"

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

// Which device a name stands for. The kernel never hands out a disk sequence number twice (a new
// medium or a new loop file gets a new one), so a device that changed under its kernel name is
// another identity. A partition is its whole device's number and its own partition number.
struct DeviceIdentity {
  std::string kernelName;
  std::uint64_t diskseq = 0;
  unsigned partition = 0;  // 0 for a whole device
  // Where the kernel gives no diskseq (before 5.15): what tells one medium from another under the
  // same kernel name, the disk's serial or WWN and size, and a partition's start and size (see
  // mediumFingerprint). Empty where there is a diskseq, which is never reused.
  std::string fingerprint;

  friend bool operator==(const DeviceIdentity&, const DeviceIdentity&) = default;
};

// One block device as sysfs shows it.
struct BlockNode {
  std::string name;    // kernel name: sdb, sdb1, loop0p1
  std::string parent;  // a partition's whole device; empty for a whole device
  unsigned major = 0;
  unsigned minor = 0;
  std::uint64_t diskseq = 0;    // of the whole device, for a partition too
  unsigned partition = 0;       // a partition's number
  std::string fingerprint;      // where diskseq is 0 (see DeviceIdentity)
  bool removable = false;       // whole devices: the medium can be taken out
  bool hasBackingFile = false;  // loop devices: one is attached
  bool hasPartitions = false;   // whole devices
  bool hasFileSystem = false;   // whole devices without partitions: a file system on the device itself

  [[nodiscard]] DeviceIdentity identity() const { return {name, diskseq, partition, fingerprint}; }
};

struct DiskInfo {
  int number = 0;
  std::string name;
  DeviceIdentity identity;
};

struct VolumeInfo {
  char letter = 0;
  std::string name;  // kernel name of the volume's device
  DeviceIdentity identity;
  std::string diskName;                  // kernel name of the PhysicalDrive it lies on, if any
  std::optional<int> diskNumber;         // that PhysicalDrive's number
  int driveType = 0;                     // the system's drive-type code
  std::vector<std::string> mountPoints;  // in mount order
};

struct Inventory {
  std::vector<DiskInfo> disks;      // by number
  std::vector<VolumeInfo> volumes;  // by letter
  std::vector<DeviceIdentity> all;  // every block device present, partitions too

  [[nodiscard]] const DiskInfo* diskByNumber(int number) const;
  [[nodiscard]] const VolumeInfo* volumeByLetter(char letter) const;  // either case
  [[nodiscard]] const VolumeInfo* volumeByName(std::string_view name) const;
  [[nodiscard]] const DeviceIdentity* deviceByName(std::string_view name) const;
};

// Letters and disk numbers for the program's life, as the system's mount manager keeps them: a
// device keeps the letter (and the disk number) it was first given for as long as it is present,
// a device that goes away frees them, and a new device takes the first free one. The volume
// mounted on "/" is C:; the others get D: to Z:, A: and B: stay free, and a volume that finds no
// free letter gets none (it is not reachable) until one is freed. Disks are numbered from 0.
// Devices new at the same listing are served in kernel-name order, so a first listing numbers
// and letters everything in that order.
class NameKeeper {
 public:
  // Gives letters to the volumes and numbers to the disks of inventory, whose identities are
  // filled in, and sorts both by them.
  void assign(Inventory& inventory);

  // Whether the device had a letter at the last listing: a whole device that was a volume stays
  // one while it is present, even when its file system is overwritten, as a volume keeps its
  // letter when it turns raw.
  [[nodiscard]] bool hadLetter(const DeviceIdentity& device) const;

 private:
  std::vector<std::pair<DeviceIdentity, char>> letters_;
  std::vector<std::pair<DeviceIdentity, int>> numbers_;
};

// The inventory of nodes and mounts with the names keeper keeps (and remembers for next time).
Inventory buildInventory(std::vector<BlockNode> nodes, const std::vector<MountEntry>& mounts, NameKeeper& keeper);
// A first listing: letters and numbers in kernel-name order.
Inventory buildInventory(std::vector<BlockNode> nodes, const std::vector<MountEntry>& mounts);

}  // namespace linuxplatform
