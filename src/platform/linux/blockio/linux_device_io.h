// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Device and file I/O on Linux: plain paths are files; names in the device namespace ("\\.\...")
// go to the resolver, which knows the machine's block devices.
#include <mutex>
#include <string>
#include <utility>

#include "platform/device_io.h"
#include "platform/linux/inventory/system_use.h"
#include "platform/linux/naming/resolver_port.h"

namespace linuxplatform {

class LinuxDeviceIo : public platform::DeviceIo {
 public:
  // claimed: how a device is found held by another process before anything is unmounted
  // (claimedNow where this process opens devices itself).
  explicit LinuxDeviceIo(DeviceResolver& resolver, ClaimProbe claimed = claimedNow)
      : resolver_(resolver), claimed_(std::move(claimed)) {}

  platform::Result<platform::BlockHandlePtr> open(const std::string& name, platform::OpenMode mode) override;
  platform::Result<platform::BlockHandlePtr> createNew(const std::string& path) override;
  platform::Result<platform::BlockHandlePtr> createImage(const std::string& path,
                                                         platform::ImageStorage storage) override;
  bool stores(platform::ImageStorage storage) override;
  platform::Status replaceFile(const std::string& path, const std::string& contents) override;
  platform::Result<std::string> readSmallFile(const std::string& path, std::size_t limit) override;
  // A device name: the device its last listing bound it to; a path: the file it names now.
  std::string identityOf(const std::string& name) override;
  bool fileExists(const std::string& path) override;
  // Every disk the listing numbered.
  int diskNumbers() override { return resolver_.diskNumbers(); }
  std::string systemMessage(platform::ErrorCode code) override;

  // A disk the running system stands on (a system mount, swap, or a device stacked on it), or one
  // that something this process cannot unmount holds, is refused before any of its volumes is
  // unmounted. Otherwise every mount of its volumes is taken off, and the volumes are let go again
  // so that the job can hold the whole disk (holdTarget).
  platform::Result<std::vector<platform::BlockHandlePtr>> takeDiskOffline(std::uint32_t disk) override;
  // The same refusals for a volume, before it is unmounted; then its mounts are taken off and the
  // volume must be held exclusively, or nothing is written.
  platform::Status takeVolumeOffline(platform::BlockHandle& volume) override;
  // A file that lies on the device, through its file systems or loop devices, in either direction.
  platform::Status keepsApart(platform::BlockHandle& file, platform::BlockHandle& device) override;
  // The disk must be held exclusively once its volumes are off: a refused hold is a refusal.
  platform::Status holdTarget(platform::BlockHandle& disk) override;

  // Whether name is in the device namespace.
  static bool isDeviceName(const std::string& name);

 private:
  // What must stop a restore before anything of the device is unmounted: the running system's
  // use, or a holder that this process cannot take off. A refusal for the running system's use
  // leaves what it is about (its mount point) for the refusal's text.
  platform::Status refusalBeforeUnmount(const std::string& kernelName);
  // status as it stands; where it is EBUSY, the mount points that keep the device busy are left
  // for its text.
  platform::Status notingBusyMounts(platform::Status status, const std::string& kernelName);

  DeviceResolver& resolver_;
  ClaimProbe claimed_;
  // What the last refusal of a restore's preparation was about, for its text: cleared as each
  // preparation opens its target, so it is never another job's.
  std::mutex mutex_;
  std::string systemUseAbout_;  // the running system's mount point or swap space
  std::string busyMounts_;      // the mount points of a volume that could not be taken off
};

}  // namespace linuxplatform
