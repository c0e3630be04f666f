// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/naming/typed_path_names.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cctype>

#include "platform/device_names.h"
#include "platform/linux/inventory/sysfs_scan.h"
#include "platform/linux/naming/sysfs_resolver.h"

namespace linuxplatform {

namespace {

// Translates between device paths and the names of the last listing, in both directions.
// listedNameOfPath takes the device number from the path, listedNameOf finds the block node that
// has it now and looks for that node's identity in the listing, and devicePathOfName goes back
// through resolveDeviceName.
bool allDigits(const std::string& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

}  // namespace

std::optional<std::string> listedNameOf(const Inventory& listed, const std::vector<BlockNode>& now, unsigned major,
                                        unsigned minor) {
  const auto node =
      std::find_if(now.begin(), now.end(), [&](const BlockNode& n) { return n.major == major && n.minor == minor; });
  if (node == now.end()) return std::nullopt;
  const DeviceIdentity identity = node->identity();
  // An optical drive is reached by its kernel name; the resolver checks the disc when it opens.
  if (node->parent.empty() && node->name.rfind("sr", 0) == 0 && allDigits(node->name.substr(2))) {
    // sr0 becomes CdRom0 without a search of the listing, so a drive that was not listed gets a
    // name here too.
    return "CdRom" + node->name.substr(2);
  }
  for (const DiskInfo& disk : listed.disks) {
    if (disk.identity == identity) return "PhysicalDrive" + std::to_string(disk.number);
  }
  for (const VolumeInfo& volume : listed.volumes) {
    // Letter 0 marks a volume that has no letter and so no name to give; the search goes on past
    // it.
    if (volume.identity == identity && volume.letter != 0) return std::string(1, volume.letter) + ":";
  }
  return std::nullopt;
}

std::optional<std::string> listedNameOfPath(DeviceNaming& naming, const std::string& path) {
  struct stat info {};
  // stat follows links, so a by-id link is judged by the node it points to. The numbers come from
  // st_rdev, the device the node stands for.
  if (::stat(path.c_str(), &info) != 0 || !S_ISBLK(info.st_mode)) return std::nullopt;
  // Only the identities matter here: no file system is looked for.
  const std::vector<BlockNode> now = readBlockNodes("/sys/block", [](const std::string&) { return false; });
  return listedNameOf(naming.lastListing(), now, ::major(info.st_rdev), ::minor(info.st_rdev));
}

std::string devicePathOfName(DeviceNaming& naming, const std::string& name) {
  const platform::Result<ResolvedDevice> resolved =
      resolveDeviceName(naming.lastListing(), platform::kDevicePrefix + name);
  return resolved.ok() ? resolved.value.path : std::string();
}

}  // namespace linuxplatform
