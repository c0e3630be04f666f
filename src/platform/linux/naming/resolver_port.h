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
  // The device the name was bound to by its last listing, as a token; empty when it was not
  // listed or stood for nothing.
  virtual std::string listedIdentity(const std::string& /*deviceName*/) { return {}; }
  // One past the highest disk number the listing under way gives.
  virtual int diskNumbers() { return 10; }
  // Whether a handle this resolver opened holds the device exclusively now.
  virtual bool heldHere(const std::string& /*kernelName*/) { return false; }
};

}  // namespace linuxplatform
