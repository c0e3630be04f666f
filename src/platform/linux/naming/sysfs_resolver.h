// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Maps the logic's device names to the machine's block devices. A name reaches only the device it
// stood for when it was last listed.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/device_io.h"
#include "platform/linux/blockio/volume_unmount.h"
#include "platform/linux/inventory/block_inventory.h"
#include "platform/linux/inventory/system_use.h"
#include "platform/linux/naming/named_device_handle.h"
#include "platform/linux/naming/resolver_port.h"

namespace linuxplatform {

struct ResolvedDevice {
  std::string kernelName;                   // e.g. loop3p1
  std::string path;                         // /dev/loop3p1
  std::optional<std::uint32_t> diskNumber;  // the PhysicalDrive it is or lies on
  bool isVolume = false;
  DeviceIdentity identity;
};

// PhysicalDriveN: the disk numbered N; CdRomN: srN; L: the volume with that letter. ENOENT for a
// name that is not there now.
platform::Result<ResolvedDevice> resolveDeviceName(const Inventory& inventory, const std::string& name);

using PathOpener =
    std::function<platform::Result<platform::BlockHandlePtr>(const std::string& path, platform::OpenMode)>;
using InventoryScan = std::function<Inventory()>;
// The device an opened handle reaches, asked of the handle itself; nothing when it cannot tell.
using OpenedIdentity = std::function<std::optional<DeviceIdentity>(platform::BlockHandle&)>;

// The identity of an FdHandle's block device (see identityOfOpenDevice); nothing for other handles.
std::optional<DeviceIdentity> identityOfFdHandle(platform::BlockHandle& handle);

// An optical drive by its kernel name (sr0), looked at now; nothing when it is not there.
using OpticalLookup = std::function<std::optional<DeviceIdentity>(const std::string& kernelName)>;
std::optional<DeviceIdentity> opticalDriveNow(const std::string& kernelName);

// A listing opens each name it shows with OpenMode::Probe, which binds the name to the device it
// reaches then. Every other open of a name must reach that same device (kernel name, disk
// sequence number, partition): a name that now means another device, or a device that is gone or
// was never listed, is refused with ENODEV before any byte is read or written. The descriptor
// itself is checked after the open, so a device swapped between the scan and the open is refused
// too.
class SysfsDeviceResolver : public DeviceResolver {
 public:
  // scan: the devices now under their kept names, for a job's open. mounted: asked at a handle's
  // first write (see ResolvedDeviceHandle). identify: what an opened handle reaches. listed: what
  // the listing under way saw, for its probes (scan when none is given). optical: CdRomN is srN,
  // looked at directly, so a new disc is seen without a look at every device. usage: asked by a
  // handle's lock and dismount (see ResolvedDeviceHandle). unmount: a volume handle's dismount.
  SysfsDeviceResolver(InventoryScan scan, PathOpener opener, MountCheck mounted = mountedNow,
                      OpenedIdentity identify = identityOfFdHandle, InventoryScan listed = {},
                      OpticalLookup optical = opticalDriveNow, UsageCheck usage = systemUseNow,
                      VolumeUnmount unmount = {});

  // The device an open of deviceName in mode would reach, after the listing check.
  platform::Result<ResolvedDevice> resolveForOpen(const std::string& deviceName, platform::OpenMode mode);
  // Opens what resolveForOpen gave, refusing a descriptor that reaches another device.
  platform::Result<platform::BlockHandlePtr> openResolved(const ResolvedDevice& device, platform::OpenMode mode) const;
  platform::Result<platform::BlockHandlePtr> openDevice(const std::string& deviceName,
                                                        platform::OpenMode mode) override;
  std::string listedIdentity(const std::string& deviceName) override;
  int diskNumbers() override;
  bool heldHere(const std::string& kernelName) override { return held_->holds(kernelName); }

 private:
  InventoryScan scan_;
  InventoryScan listedScan_;
  OpticalLookup optical_;
  PathOpener opener_;
  MountCheck mounted_;
  UsageCheck usage_;
  VolumeUnmount unmount_;
  OpenedIdentity identify_;
  std::mutex mutex_;
  std::map<std::string, DeviceIdentity> listed_;  // canonical name -> device at its last listing
  std::shared_ptr<HeldDevices> held_ = std::make_shared<HeldDevices>();
};

}  // namespace linuxplatform
