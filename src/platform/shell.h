// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Port: what the desktop shell knows of volumes, and opening web pages.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/os_result.h"

namespace platform {

// The system's drive-type codes.
enum DriveType : int {
  kDriveUnknown = 0,
  kDriveNoRootDir = 1,
  kDriveRemovable = 2,
  kDriveFixed = 3,
  kDriveRemote = 4,
  kDriveCdrom = 5,
  kDriveRamdisk = 6,
};

// One drive letter as the shell sees it.
struct VolumeRow {
  char letter = 0;  // upper case
  int driveType = kDriveUnknown;
  Result<std::string> label;        // the volume name; not asked of optical and RAM drives
  Result<std::uint64_t> freeBytes;  // total free bytes of the volume; not asked of those either
};

class Shell {
 public:
  virtual ~Shell() = default;
  // Every drive letter that stands for something now, in letter order, from one look at the
  // machine: what one listing shows is consistent, and the machine is looked at once.
  virtual std::vector<VolumeRow> volumes() = 0;
  // Total free bytes of the volume that holds path (a root such as "C:\" or any path in it).
  virtual Result<std::uint64_t> freeBytes(const std::string& path) = 0;
  // The root of the volume that holds path, to ask for its free space and its file system: on
  // Windows the mount point of the path's own folder (a drive, a folder-mounted volume or a
  // network share), elsewhere the path's own file system.
  virtual std::string volumeRootOf(const std::string& path) = 0;
  // The largest file, in bytes, that the file system of a volume root can hold: 4 GiB less one
  // byte on FAT and FAT32. The most a 64-bit count holds where there is no such limit or the
  // file system cannot be told.
  virtual std::uint64_t largestFile(const std::string& root) {
    static_cast<void>(root);
    return std::numeric_limits<std::uint64_t>::max();
  }
  // Opens a web address in the default browser; the result is not looked at.
  virtual void openLink(const std::string& address) = 0;
};

}  // namespace platform
