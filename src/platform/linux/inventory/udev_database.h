// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// udev's database (/run/udev/data/bMAJOR:MINOR), readable by every user: what udev's own probe
// found on a block device, for a listing run by a user who may not read the device itself.
#include <optional>
#include <string>
#include <string_view>

#include "platform/linux/inventory/filesystem_probe.h"

namespace linuxplatform {

// The file system a device's database entry names ("E:ID_FS_USAGE=filesystem", its type and its
// label, "\x20"-style escapes decoded); nothing for other usages (swap, RAID members) or none.
std::optional<FileSystemFacts> parseUdevFileSystem(std::string_view entry);

}  // namespace linuxplatform
