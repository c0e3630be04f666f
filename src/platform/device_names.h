// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The logic's device names: "\\.\C:", "\\.\PhysicalDrive0", "\\.\CdRom0". Every subsystem that
// lists or opens a device builds its name here.
#include <string>

namespace platform {

// The device-name prefix of the system's device namespace.
inline constexpr const char* kDevicePrefix = "\\\\.\\";

[[nodiscard]] inline std::string volumeDeviceName(char letter) { return std::string(kDevicePrefix) + letter + ":"; }
[[nodiscard]] inline std::string physicalDriveName(int number) {
  return std::string(kDevicePrefix) + "PhysicalDrive" + std::to_string(number);
}
[[nodiscard]] inline std::string cdromName(int number) {
  return std::string(kDevicePrefix) + "CdRom" + std::to_string(number);
}

}  // namespace platform
