/*
 * Looks a device name up in an inventory, then opens the path found and wraps the handle together
 * with the disk number, kernel name and volume flag. Opening by name runs resolve, then the
 * comparison with lastRead_, then openResolved; a direct call of openResolved skips that
 * comparison. The mutex covers lastRead_ alone, so neither the scan nor the open runs under it.
 */
#include "platform/linux/sysfs_device_resolver.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>

#include "platform/linux/device_names.h"
#include "platform/linux/fd_handle.h"
#include "platform/linux/resolved_device_handle.h"
#include "platform/linux/sysfs_scan.h"
#include "platform/linux/volume_unmount.h"

namespace linuxplatform {

namespace {

using Resolved = platform::Result<ResolvedDevice>;

ResolvedDevice device(const std::string& kernelName, std::optional<int> diskNumber, bool isVolume) {
  ResolvedDevice out{kernelName, devicePath(kernelName), std::nullopt, isVolume};
  if (diskNumber) out.diskNumber = static_cast<std::uint32_t>(*diskNumber);
  return out;
}

}  // namespace

Resolved resolveDeviceName(const Inventory& inventory, const std::string& name) {
  const auto parsed = parseDeviceName(name);
  if (!parsed) return Resolved::failure(ENOENT);
  switch (parsed->kind) {
    case DeviceName::Kind::PhysicalDrive: {
      const DiskInfo* disk = inventory.diskByNumber(parsed->number);
      if (disk == nullptr) return Resolved::failure(ENOENT);
      return Resolved::success(device(disk->name, disk->number, false));
    }
    case DeviceName::Kind::CdRom: {
      const std::string kernelName = "sr" + std::to_string(parsed->number);
      // The kernel name is built from the number and not taken from the inventory, so its presence
      // has to be checked: with no sr1 listed, number 1 ends here with ENOENT.
      if (std::find(inventory.all.begin(), inventory.all.end(), kernelName) == inventory.all.end()) {
        return Resolved::failure(ENOENT);
      }
      return Resolved::success(device(kernelName, std::nullopt, false));
    }
    case DeviceName::Kind::Volume: {
      const VolumeInfo* volume = inventory.volumeByLetter(parsed->letter);
      if (volume == nullptr) return Resolved::failure(ENOENT);
      return Resolved::success(device(volume->name, volume->diskNumber, true));
    }
  }
  return Resolved::failure(ENOENT);
}

SysfsDeviceResolver::SysfsDeviceResolver(InventoryScan scan, PathOpener opener, MountCheck mounted)
    : scan_(std::move(scan)), opener_(std::move(opener)), mounted_(std::move(mounted)) {}

Resolved SysfsDeviceResolver::resolve(const std::string& deviceName) const {
  return resolveDeviceName(scan_(), deviceName);
}

platform::Result<platform::BlockHandlePtr> SysfsDeviceResolver::openResolved(const ResolvedDevice& device,
                                                                             platform::OpenMode mode) const {
  auto opened = opener_(device.path, mode);
  if (!opened.ok()) return opened;
  // A whole disk and each of its partitions have page caches of their own: what was written
  // through one is not seen in what the other cached before. A device opened by name drops its
  // clean cached pages, so it reads what is on the medium now.
  if (const auto* fdHandle = dynamic_cast<const FdHandle*>(opened.value.get())) {
    ::posix_fadvise(fdHandle->fd(), 0, 0, POSIX_FADV_DONTNEED);
  }
  // The wrapper takes over the opened handle, so the caller owns both through the one pointer.
  return platform::Result<platform::BlockHandlePtr>::success(std::make_unique<ResolvedDeviceHandle>(
      std::move(opened.value), device.diskNumber, device.kernelName, device.isVolume, mounted_));
}

platform::Result<platform::BlockHandlePtr> SysfsDeviceResolver::openDevice(const std::string& deviceName,
                                                                           platform::OpenMode mode) {
  const auto resolved = resolve(deviceName);
  if (!resolved.ok()) return platform::Result<platform::BlockHandlePtr>::failure(resolved.error);
  const bool writes = mode == platform::OpenMode::ReadWriteShared || mode == platform::OpenMode::WriteImage;
  {
    const std::lock_guard<std::mutex> guard(mutex_);
    const auto seen = lastRead_.find(deviceName);
    // A name with no earlier read has no entry and passes. For example, if PhysicalDrive1 was read
    // as sdb and now resolves to sdc, opening it for writing ends here, before the opener has
    // touched sdc.
    if (writes && seen != lastRead_.end() && seen->second != resolved.value.kernelName) {
      return platform::Result<platform::BlockHandlePtr>::failure(ENODEV);
    }
    // Only a read moves the entry. A refused write leaves it alone, so trying the write again is
    // refused too, until the name is read anew or means the old device again.
    if (!writes) lastRead_[deviceName] = resolved.value.kernelName;
  }
  return openResolved(resolved.value, mode);
}

}  // namespace linuxplatform
