// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Volumes, disks, optical drives and files through kernel32.
#include <map>
#include <mutex>
#include <string>

#include "platform/device_io.h"
#include "platform/win32/device_identity.h"
#include "platform/win32/kernel_calls.h"

namespace win32 {

// A disk or volume is opened for a job only as the device the listing saw under its name: a probe
// (OpenMode::Probe) records what the name reaches, and every other open of a disk or volume name
// compares what it reached and refuses another device, or one never listed, with
// kErrorDeviceChanged before any byte moves. A volume is opened by the volume name recorded, so a
// letter handed to another volume in between never reaches it.
class WinDeviceIo final : public platform::DeviceIo {
 public:
  WinDeviceIo() : calls_(ownCalls_) {}
  // Through other calls than the system's (tests).
  explicit WinDeviceIo(KernelCalls& calls) : calls_(calls) {}

  platform::Result<platform::BlockHandlePtr> open(const std::string& name, platform::OpenMode mode) override;
  platform::Result<platform::BlockHandlePtr> createNew(const std::string& path) override;
  platform::Status replaceFile(const std::string& path, const std::string& contents) override;
  // SparseRaw: the new file marked sparse, its all-zero MiBs left unwritten; where the file
  // system has no sparse files, stored plain. Zstd: this build has no codec for it.
  platform::Result<platform::BlockHandlePtr> createImage(const std::string& path,
                                                         platform::ImageStorage storage) override;
  platform::Result<std::string> readSmallFile(const std::string& path, std::size_t limit) override;
  // A file: its volume, file index, size and last write; a device name is compared by name alone.
  std::string identityOf(const std::string& name) override;
  // Up to the highest number among the system's disk interfaces: PhysicalDrive10 and above too.
  int diskNumbers() override;
  bool fileExists(const std::string& path) override;
  std::string systemMessage(platform::ErrorCode code) override;
  platform::Result<std::vector<platform::BlockHandlePtr>> takeDiskOffline(std::uint32_t disk) override;
  platform::Status takeVolumeOffline(platform::BlockHandle& volume) override;

 private:
  platform::Result<platform::BlockHandlePtr> openBound(const std::string& name, platform::OpenMode mode);

  KernelCalls ownCalls_;
  KernelCalls& calls_;
  std::mutex mutex_;
  std::map<std::string, DeviceIdentity> listed_;  // a disk or volume name, upper case -> its identity
};

}  // namespace win32
