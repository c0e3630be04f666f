// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// libblkid: whether a device carries a file system, and its label.
#include <optional>
#include <string>

namespace linuxplatform {

struct FileSystemFacts {
  std::string type;   // e.g. ext4, vfat
  std::string label;  // empty when it has none
};

// The file system on the device at devPath; nothing when there is none or it cannot be read. A
// device the user may not read is answered from udev's database.
// Only file systems count, not swap or RAID members.
std::optional<FileSystemFacts> probeFileSystem(const std::string& devPath);

}  // namespace linuxplatform
