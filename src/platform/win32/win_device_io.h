// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Volumes, disks, optical drives and files through kernel32.
#include "platform/device_io.h"

namespace win32 {

class WinDeviceIo final : public platform::DeviceIo {
 public:
  platform::Result<platform::BlockHandlePtr> open(const std::string& name, platform::OpenMode mode) override;
  platform::Status createEmpty(const std::string& path) override;
  bool fileExists(const std::string& path) override;
  std::string systemMessage(platform::ErrorCode code) override;
};

}  // namespace win32
