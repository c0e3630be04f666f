#pragma once
// Port: what the desktop shell knows of volumes, and opening web pages.
#include <cstdint>
#include <string>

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

class Shell {
 public:
  virtual ~Shell() = default;
  // The volume name (label) of the volume with that letter.
  virtual Result<std::string> volumeLabel(char letter) = 0;
  // Total free bytes of the volume that holds path (a root such as "C:\" or any path in it).
  virtual Result<std::uint64_t> freeBytes(const std::string& path) = 0;
  // The root of the volume that holds path, to ask for its free space: on Windows the drive
  // letter's root, elsewhere the path's own file system.
  virtual std::string volumeRootOf(const std::string& path) = 0;
  // The drive type of drive number n (0 for A to 25 for Z).
  virtual int driveType(int driveNumber) = 0;
  // Opens a web address in the default browser; the result is not looked at.
  virtual void openLink(const std::string& address) = 0;
};

}  // namespace platform
