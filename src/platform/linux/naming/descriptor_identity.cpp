// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/naming/descriptor_identity.h"

#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/linux/inventory/sysfs_attributes.h"
#include "platform/linux/inventory/sysfs_scan.h"

#ifndef BLKGETDISKSEQ
#define BLKGETDISKSEQ _IOR(0x12, 128, __u64)
#endif

namespace linuxplatform {

std::optional<DeviceIdentity> identityOfOpenDevice(int fd) {
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISBLK(info.st_mode)) return std::nullopt;
  namespace fs = std::filesystem;
  const fs::path node =
      fs::path("/sys/dev/block") / (std::to_string(major(info.st_rdev)) + ":" + std::to_string(minor(info.st_rdev)));
  std::error_code error;
  const fs::path device = fs::canonical(node, error);
  if (error) return std::nullopt;

  DeviceIdentity identity;
  identity.kernelName = device.filename().string();
  identity.partition =
      static_cast<unsigned>(parseUnsignedAttribute(readKernelFile((device / "partition").string())).value_or(0));
  // The descriptor's own disk sequence number; sysfs where the kernel has no such request.
  std::uint64_t diskseq = 0;
  if (::ioctl(fd, BLKGETDISKSEQ, &diskseq) != 0) {
    const fs::path whole = identity.partition != 0 ? device.parent_path() : device;
    diskseq = parseUnsignedAttribute(readKernelFile((whole / "diskseq").string())).value_or(0);
  }
  identity.diskseq = diskseq;
  if (diskseq == 0) {
    identity.fingerprint = identity.partition != 0 ? mediumFingerprint(device.parent_path().string(), device.string())
                                                   : mediumFingerprint(device.string());
  }
  return identity;
}

}  // namespace linuxplatform
