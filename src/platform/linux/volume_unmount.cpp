/*
 * Unmounts a list of mount points and looks up the list for a volume in a fresh scan.
 */
#include "platform/linux/volume_unmount.h"

#include <sys/mount.h>

#include <cerrno>

#include "platform/linux/sysfs_scan.h"

namespace linuxplatform {

platform::ErrorCode unmountAll(const std::vector<std::string>& mountPoints) {
  platform::ErrorCode first = platform::kSuccess;
  for (auto it = mountPoints.rbegin(); it != mountPoints.rend(); ++it) {
    // A later failure does not replace the first code.
    if (::umount2(it->c_str(), 0) != 0 && first == platform::kSuccess) first = static_cast<platform::ErrorCode>(errno);
  }
  return first;
}

std::vector<std::string> currentMountPoints(const std::string& kernelName) {
  const Inventory inventory = scanInventory();
  const VolumeInfo* volume = inventory.volumeByName(kernelName);
  // An unknown volume gives an empty list, for which unmountAll reports success.
  return volume == nullptr ? std::vector<std::string>{} : volume->mountPoints;
}

}  // namespace linuxplatform
