// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// From a device path a user typed (/dev/sdb, /dev/loop3p1, a /dev/disk/by-id link) to the name the
// last listing showed that very device under, so that the path reaches only the device it names.
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/inventory/block_inventory.h"
#include "platform/linux/naming/name_registry.h"

namespace linuxplatform {

// The listed name of the block device numbered major:minor ("PhysicalDrive3", "E:", "CdRom0"):
// a whole disk by its number, before the letter a file system on it has; a partition by its
// letter; an optical drive srN as CdRomN. Nothing when the device is no listed one, or when the
// device under its kernel name now is another than the one listed (its disk sequence changed).
std::optional<std::string> listedNameOf(const Inventory& listed, const std::vector<BlockNode>& now, unsigned major,
                                        unsigned minor);

// The same for a path: nothing when it is no block device.
std::optional<std::string> listedNameOfPath(DeviceNaming& naming, const std::string& path);

// The device path of a listed name ("PhysicalDrive3" gives "/dev/loop3"); empty when the last
// listing has no such name.
std::string devicePathOfName(DeviceNaming& naming, const std::string& name);

}  // namespace linuxplatform
