// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Volumes, disks, optical drives and files through kernel32.
#include "platform/device_io.h"
#include "platform/win32/kernel_calls.h"

namespace win32 {

class WinDeviceIo final : public platform::DeviceIo {
 public:
  WinDeviceIo() : calls_(ownCalls_) {}
  // Through other calls than the system's (tests).
  explicit WinDeviceIo(KernelCalls& calls) : calls_(calls) {}

  platform::Result<platform::BlockHandlePtr> open(const std::string& name, platform::OpenMode mode) override;
  platform::Result<platform::BlockHandlePtr> createNew(const std::string& path) override;
  platform::Result<std::string> readSmallFile(const std::string& path, std::size_t limit) override;
  // A file: its volume, file index, size and last write; a device name is compared by name alone.
  std::string identityOf(const std::string& name) override;
  bool fileExists(const std::string& path) override;
  std::string systemMessage(platform::ErrorCode code) override;
  platform::Result<std::vector<platform::BlockHandlePtr>> takeDiskOffline(std::uint32_t disk) override;
  platform::Status takeVolumeOffline(platform::BlockHandle& volume) override;
  // Windows mounts what a new partition table shows at once.
  [[nodiscard]] bool writesDiskStartLast() const override { return true; }

 private:
  KernelCalls ownCalls_;
  KernelCalls& calls_;
};

}  // namespace win32
