// SPDX-License-Identifier: GPL-3.0-or-later
#include "copyengine/device_name.h"

#include "platform/device_names.h"

namespace copyengine {

bool isDiskEntry(const std::string& comboText) { return comboText.compare(0, 8, "Physical") == 0; }

std::string volumeOrDiskPath(const std::string& comboText) {
  std::string path;
  if (comboText.size() >= 2 && comboText[1] == ':') path = platform::kDevicePrefix + comboText.substr(0, 2);
  // The disk's name runs to the first blank: "PhysicalDrive12  2 GB" is disk 12, not disk 1.
  if (isDiskEntry(comboText)) path = platform::kDevicePrefix + comboText.substr(0, comboText.find(' '));
  return path;
}

std::string opticalPath(const std::string& comboText) { return platform::kDevicePrefix + comboText.substr(0, 6); }

}  // namespace copyengine
