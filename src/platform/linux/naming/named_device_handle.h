// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A device opened by its logic name: the open file does the I/O; this adds what only the name
// tells, the disk a volume lies on and the volume's mounts.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "platform/device_io.h"

namespace linuxplatform {

// Whether a file system is mounted from the device of that kernel name or a partition of it.
using MountCheck = std::function<bool(const std::string& kernelName)>;
// Whether the running system uses the device (see systemUse): kSuccess when it does not.
using UsageCheck = std::function<platform::Status(const std::string& kernelName)>;
// Takes every mount of the volume with that kernel name off; by default here, by umount(2).
using VolumeUnmount = std::function<platform::Status(const std::string& kernelName)>;

// The devices this process holds exclusively through its handles' locks, by kernel name. An
// exclusive claim that fails may be this process's own; only this record tells.
class HeldDevices {
 public:
  void add(const std::string& kernelName);
  void remove(const std::string& kernelName);
  [[nodiscard]] bool holds(const std::string& kernelName) const;

 private:
  mutable std::mutex mutex_;
  std::multiset<std::string> names_;
};

class ResolvedDeviceHandle : public platform::BlockHandle {
 public:
  // kernelName: the device's; isVolume: whether it was opened as a volume (by its letter).
  ResolvedDeviceHandle(platform::BlockHandlePtr inner, std::optional<std::uint32_t> diskNumber, std::string kernelName,
                       bool isVolume, MountCheck mounted, UsageCheck usage = {}, VolumeUnmount unmount = {},
                       std::shared_ptr<HeldDevices> held = nullptr);
  ~ResolvedDeviceHandle() override;
  ResolvedDeviceHandle(const ResolvedDeviceHandle&) = delete;
  ResolvedDeviceHandle& operator=(const ResolvedDeviceHandle&) = delete;

  platform::Result<std::uint32_t> bytesPerSector() override { return inner_->bytesPerSector(); }
  platform::Result<std::uint64_t> length() override { return inner_->length(); }
  // A volume names the PhysicalDrive it lies on, a whole disk its own number; optical drives
  // have none.
  platform::Result<std::uint32_t> diskNumber() override;
  // Refused with usage's answer, before anything is done, while the running system uses the
  // device; else the inner handle's lock.
  platform::Status lock() override;
  // A volume: every mount of it is unmounted, unless the running system uses it (refused as by
  // lock). Other devices are not volumes.
  platform::Status dismount() override;
  platform::Result<std::size_t> readAt(std::uint64_t offset, void* buffer, std::size_t bytes) override {
    return inner_->readAt(offset, buffer, bytes);
  }
  // Refused with EBUSY while a file system is still mounted from the device (or, for a disk, from
  // one of its partitions): a live file system would go on writing over what is written here.
  // Unmounting can fail where files are open, and the lock then fails too.
  platform::Result<std::size_t> writeAt(std::uint64_t offset, const void* buffer, std::size_t bytes) override;
  void* writeSpace(std::uint64_t offset, std::size_t bytes) override { return inner_->writeSpace(offset, bytes); }
  platform::Status flush() override { return inner_->flush(); }
  void cancelOn(std::shared_ptr<platform::CancelToken> token) override { inner_->cancelOn(std::move(token)); }
  platform::Status close() override;

  [[nodiscard]] const std::string& kernelName() const { return kernelName_; }

 private:
  platform::BlockHandlePtr inner_;
  std::optional<std::uint32_t> diskNumber_;
  std::string volumeName_;
  std::string kernelName_;
  MountCheck mountedCheck_;
  UsageCheck usageCheck_;
  VolumeUnmount unmount_;
  bool mountChecked_ = false;
  bool mounted_ = false;
  std::shared_ptr<HeldDevices> held_;
  bool counted_ = false;  // this handle's lock is in held_
};

}  // namespace linuxplatform
