// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which listed row a name typed on the command line stands for.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "discovery/device_rows.h"

namespace cli {

// The platform's own naming, where it has more than the window's names (Linux: device paths).
struct DeviceNaming {
  // The listed name ("PhysicalDrive3", "E:", "CdRom0") of the device a path names, or nothing.
  std::function<std::optional<std::string>(const std::string& path)> nameOfPath;
  // The platform's path of a listed name ("/dev/loop3"), or empty.
  std::function<std::string(const std::string& name)> pathOfName;
};

// A row by its text, its name in any letter case, its name in the device namespace ("\\.\E:"),
// a volume's root ("E:\") or a device path the naming knows. Null when no row is meant.
const discovery::DiskRow* findDiskRow(const std::vector<discovery::DiskRow>& rows, const std::string& typed,
                                      const DeviceNaming& naming);
const discovery::DiscRow* findDiscRow(const std::vector<discovery::DiscRow>& rows, const std::string& typed,
                                      const DeviceNaming& naming);
// A recorder by its row's text, its path or its unique id.
const discovery::RecorderRow* findRecorderRow(const std::vector<discovery::RecorderRow>& rows,
                                              const std::string& typed);

// Whether a path given for an image or ISO file names a device instead: the device namespace
// ("\\.\PhysicalDrive1", "//./E:", "\\?\Volume{...}", "\\??\..."). A file operand is
// never opened as a device, whatever the platform would make of it; "\\?\C:\..." and
// "\\?\UNC\..." are files.
[[nodiscard]] bool namesADevice(const std::string& path);

}  // namespace cli
