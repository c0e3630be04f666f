// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Device and file I/O on Linux: plain paths are files; names in the device namespace ("\\.\...")
// go to the resolver, which knows the machine's block devices.
#include "platform/device_io.h"
#include "platform/linux/device_resolver.h"

namespace linuxplatform {

class LinuxDeviceIo : public platform::DeviceIo {
 public:
  explicit LinuxDeviceIo(DeviceResolver& resolver) : resolver_(resolver) {}

  platform::Result<platform::BlockHandlePtr> open(const std::string& name, platform::OpenMode mode) override;
  platform::Status createEmpty(const std::string& path) override;
  bool fileExists(const std::string& path) override;
  std::string systemMessage(platform::ErrorCode code) override;

  // A disk the running system stands on (root file system, swap, or a device stacked on it) is
  // refused before any of its volumes is unmounted; otherwise as by default.
  platform::Result<std::vector<platform::BlockHandlePtr>> takeDiskOffline(std::uint32_t disk) override;
  // The same refusal for a volume, before it is unmounted.
  platform::Status takeVolumeOffline(platform::BlockHandle& volume) override;

  // Whether name is in the device namespace.
  static bool isDeviceName(const std::string& name);

 private:
  DeviceResolver& resolver_;
};

}  // namespace linuxplatform
