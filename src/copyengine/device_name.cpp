// SPDX-License-Identifier: GPL-3.0-or-later
#include "copyengine/device_name.h"

#include "platform/device_names.h"

namespace copyengine {

bool isDiskEntry(const std::string& comboText) { return comboText.compare(0, 8, "Physical") == 0; }

std::string volumeOrDiskPath(const std::string& comboText) {
  std::string path;
  if (comboText.size() >= 2 && comboText[1] == ':') path = platform::kDevicePrefix + comboText.substr(0, 2);
  if (isDiskEntry(comboText)) {
    // "PhysicalDrive" and every digit of the number: disk 12 must never be taken for disk 1.
    std::size_t end = 13;
    while (end < comboText.size() && comboText[end] >= '0' && comboText[end] <= '9') ++end;
    path = platform::kDevicePrefix + comboText.substr(0, end);
  }
  return path;
}

std::string opticalPath(const std::string& comboText) { return platform::kDevicePrefix + comboText.substr(0, 6); }

}  // namespace copyengine
