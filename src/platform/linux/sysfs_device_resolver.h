#pragma once
// Maps the logic's device names to the machine's block devices, by the inventory of the moment.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/device_io.h"
#include "platform/linux/block_inventory.h"
#include "platform/linux/device_resolver.h"
#include "platform/linux/resolved_device_handle.h"
#include "platform/linux/volume_unmount.h"

namespace linuxplatform {

struct ResolvedDevice {
  std::string kernelName;                   // e.g. loop3p1
  std::string path;                         // /dev/loop3p1
  std::optional<std::uint32_t> diskNumber;  // the PhysicalDrive it is or lies on
  bool isVolume = false;
};

// PhysicalDriveN: the N-th whole disk; CdRomN: srN; L: the volume with that letter. ENOENT for a
// name that is not there now.
platform::Result<ResolvedDevice> resolveDeviceName(const Inventory& inventory, const std::string& name);

using PathOpener =
    std::function<platform::Result<platform::BlockHandlePtr>(const std::string& path, platform::OpenMode)>;
using InventoryScan = std::function<Inventory()>;

// Names are worked out afresh at every open. Numbers and letters move when devices come or go, so
// a name opened for writing must still mean the device it meant when it was last opened for
// reading (the list the user chose from): otherwise the open is refused with ENODEV rather than
// writing to another device.
class SysfsDeviceResolver : public DeviceResolver {
 public:
  // mounted: asked at a handle's first write (see ResolvedDeviceHandle); the real one by default.
  SysfsDeviceResolver(InventoryScan scan, PathOpener opener, MountCheck mounted = mountedNow);

  platform::Result<ResolvedDevice> resolve(const std::string& deviceName) const;
  platform::Result<platform::BlockHandlePtr> openResolved(const ResolvedDevice& device, platform::OpenMode mode) const;
  platform::Result<platform::BlockHandlePtr> openDevice(const std::string& deviceName,
                                                        platform::OpenMode mode) override;

 private:
  InventoryScan scan_;
  PathOpener opener_;
  MountCheck mounted_;
  std::mutex mutex_;
  std::map<std::string, std::string> lastRead_;  // name -> kernel name when last opened for reading
};

}  // namespace linuxplatform
