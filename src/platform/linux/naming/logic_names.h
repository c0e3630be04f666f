// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The logic's device names: "\\.\PhysicalDriveN", "\\.\CdRomN", "\\.\L:".
#include <optional>
#include <string_view>

namespace linuxplatform {

struct DeviceName {
  enum class Kind { PhysicalDrive, CdRom, Volume };
  Kind kind = Kind::Volume;
  int number = 0;   // PhysicalDrive and CdRom
  char letter = 0;  // Volume, upper case
};

// Case does not matter, as in the system these names come from. Nothing for anything else.
std::optional<DeviceName> parseDeviceName(std::string_view name);

}  // namespace linuxplatform
