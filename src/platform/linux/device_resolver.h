// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Maps the logic's device names ("\\.\C:", "\\.\PhysicalDrive0", "\\.\CdRom0") to the machine's
// block devices and opens them.
#include <string>

#include "platform/device_io.h"

namespace linuxplatform {

class DeviceResolver {
 public:
  virtual ~DeviceResolver() = default;
  // The device of that name opened in that mode, or the errno of the failure (ENOENT when the
  // name maps to no device).
  virtual platform::Result<platform::BlockHandlePtr> openDevice(const std::string& deviceName,
                                                                platform::OpenMode mode) = 0;
};

}  // namespace linuxplatform
