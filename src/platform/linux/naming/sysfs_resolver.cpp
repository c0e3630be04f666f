// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/naming/sysfs_resolver.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>

#include "platform/linux/blockio/streamed_handle.h"
#include "platform/linux/blockio/volume_unmount.h"
#include "platform/linux/inventory/sysfs_attributes.h"
#include "platform/linux/inventory/sysfs_scan.h"
#include "platform/linux/naming/descriptor_identity.h"
#include "platform/linux/naming/logic_names.h"
#include "platform/linux/naming/named_device_handle.h"

namespace linuxplatform {

namespace {

using Resolved = platform::Result<ResolvedDevice>;
using Opened = platform::Result<platform::BlockHandlePtr>;

// Turns a logic device name into an open handle in two steps, which openDevice chains:
// resolveForOpen finds the device the name means now, and openResolved opens its path and compares
// what the descriptor reaches. The map listed_, guarded by mutex_, links the two kinds of open: a
// Probe open writes or erases a name's entry, and an open in another mode succeeds only while the
// name still gives the recorded identity. A name therefore has to be probed before it can be
// opened for work.
ResolvedDevice device(const DeviceIdentity& identity, std::optional<int> diskNumber, bool isVolume) {
  ResolvedDevice out{identity.kernelName, devicePath(identity.kernelName), std::nullopt, isVolume, identity};
  if (diskNumber) out.diskNumber = static_cast<std::uint32_t>(*diskNumber);
  return out;
}

// One spelling per name, whatever its case: "PhysicalDrive1", "CdRom0", "E:".
std::string canonicalName(const DeviceName& name) {
  switch (name.kind) {
    case DeviceName::Kind::PhysicalDrive:
      return "PhysicalDrive" + std::to_string(name.number);
    case DeviceName::Kind::CdRom:
      return "CdRom" + std::to_string(name.number);
    case DeviceName::Kind::Volume:
      return std::string(1, name.letter) + ":";
  }
  return {};
}

}  // namespace

// An empty result does not refuse an open: openResolved compares identities only when it gets one.
std::optional<DeviceIdentity> identityOfFdHandle(platform::BlockHandle& handle) {
  const FdHandle* fdHandle = plainHandleOf(handle);
  if (fdHandle == nullptr) return std::nullopt;
  return identityOfOpenDevice(fdHandle->fd());
}

Resolved resolveDeviceName(const Inventory& inventory, const std::string& name) {
  const auto parsed = parseDeviceName(name);
  if (!parsed) return Resolved::failure(ENOENT);
  switch (parsed->kind) {
    case DeviceName::Kind::PhysicalDrive: {
      const DiskInfo* disk = inventory.diskByNumber(parsed->number);
      if (disk == nullptr) return Resolved::failure(ENOENT);
      // The number goes along with the device; a CdRom has none, and a volume carries that of the
      // disk it lies on.
      return Resolved::success(device(disk->identity, disk->number, false));
    }
    case DeviceName::Kind::CdRom: {
      const DeviceIdentity* drive = inventory.deviceByName("sr" + std::to_string(parsed->number));
      if (drive == nullptr) return Resolved::failure(ENOENT);
      return Resolved::success(device(*drive, std::nullopt, false));
    }
    case DeviceName::Kind::Volume: {
      const VolumeInfo* volume = inventory.volumeByLetter(parsed->letter);
      if (volume == nullptr) return Resolved::failure(ENOENT);
      // With volume E: on disk 3, the result has isVolume true, diskNumber 3 and the path of the
      // volume itself, not of the disk.
      return Resolved::success(device(volume->identity, volume->diskNumber, true));
    }
  }
  return Resolved::failure(ENOENT);
}

// The dev attribute is the test of presence: if it reads as empty, there is no such drive. A
// diskseq that is absent or does not parse counts as 0 and is no failure.
std::optional<DeviceIdentity> opticalDriveNow(const std::string& kernelName) {
  const std::string dir = "/sys/block/" + kernelName;
  if (readKernelFile(dir + "/dev").empty()) return std::nullopt;
  return DeviceIdentity{kernelName, parseUnsignedAttribute(readKernelFile(dir + "/diskseq")).value_or(0), 0,
                        mediumFingerprint(dir)};
}

// listedScan_ falls back to a copy of the member scan_, because the parameter scan has been moved
// from by then. This relies on scan_ being declared before listedScan_ in the class, since members
// are initialized in declaration order.
SysfsDeviceResolver::SysfsDeviceResolver(InventoryScan scan, PathOpener opener, MountCheck mounted,
                                         OpenedIdentity identify, InventoryScan listed, OpticalLookup optical,
                                         UsageCheck usage, VolumeUnmount unmount)
    : scan_(std::move(scan)),
      listedScan_(listed ? std::move(listed) : scan_),
      optical_(std::move(optical)),
      opener_(std::move(opener)),
      mounted_(std::move(mounted)),
      usage_(std::move(usage)),
      unmount_(std::move(unmount)),
      identify_(std::move(identify)) {}

Resolved SysfsDeviceResolver::resolveForOpen(const std::string& deviceName, platform::OpenMode mode) {
  const auto parsed = parseDeviceName(deviceName);
  if (!parsed) return Resolved::failure(ENOENT);
  const std::string key = canonicalName(*parsed);
  const bool probe = mode == platform::OpenMode::Probe;
  Resolved now;
  if (parsed->kind == DeviceName::Kind::CdRom) {
    // Optical drives go past both inventory scans, in a probe as in any other open.
    const auto drive = optical_("sr" + std::to_string(parsed->number));
    now = drive ? Resolved::success(device(*drive, std::nullopt, false)) : Resolved::failure(ENOENT);
  } else {
    now = resolveDeviceName(probe ? listedScan_() : scan_(), deviceName);
  }
  // The lock is taken after the lookup, so a slow scan does not hold up other threads that want
  // listed_.
  const std::lock_guard<std::mutex> guard(mutex_);
  if (probe) {
    // A listing: the name now stands for what it reaches, or for nothing.
    if (now.ok()) {
      // A later probe replaces the earlier binding, so the most recent listing decides what the
      // name may reach.
      listed_[key] = now.value.identity;
    } else {
      listed_.erase(key);
    }
    return now;
  }
  const auto listed = listed_.find(key);
  // Without a binding, a device that exists is refused with ENODEV, while a name that leads
  // nowhere keeps the error of its own lookup, ENOENT.
  if (listed == listed_.end()) return now.ok() ? Resolved::failure(ENODEV) : now;
  // If E: was listed as loop3p1 with disk sequence 7 and loop3 has since been attached anew with
  // sequence 9, the kernel name still matches but the identities differ, which gives ENODEV.
  if (!now.ok() || now.value.identity != listed->second) return Resolved::failure(ENODEV);
  return now;
}

Opened SysfsDeviceResolver::openResolved(const ResolvedDevice& device, platform::OpenMode mode) const {
  auto opened = opener_(device.path, mode);
  if (!opened.ok()) return opened;
  if (identify_) {
    const auto reached = identify_(*opened.value);
    // Only an identity that is known and different refuses the open. A handle that cannot tell
    // what it reaches goes through, as it does when no identify function was given.
    if (reached && *reached != device.identity) {
      (void)opened.value->close();
      return Opened::failure(ENODEV);
    }
  }
  // A whole disk and each of its partitions have page caches of their own: what was written
  // through one is not seen in what the other cached before. A device opened by name drops its
  // clean cached pages, so it reads what is on the medium now.
  if (const FdHandle* fdHandle = plainHandleOf(*opened.value)) {
    ::posix_fadvise(fdHandle->fd(), 0, 0, POSIX_FADV_DONTNEED);
  }
  return Opened::success(std::make_unique<ResolvedDeviceHandle>(std::move(opened.value), device.diskNumber,
                                                                device.kernelName, device.isVolume, mounted_, usage_,
                                                                unmount_, held_));
}

// Answers from listed_ alone, without a look at the machine. For loop3p1 with sequence 7 and
// partition 1 the token is "loop3p1:7:1:" followed by the fingerprint.
std::string SysfsDeviceResolver::listedIdentity(const std::string& deviceName) {
  const auto parsed = parseDeviceName(deviceName);
  if (!parsed) return {};
  const std::lock_guard<std::mutex> guard(mutex_);
  const auto listed = listed_.find(canonicalName(*parsed));
  if (listed == listed_.end()) return {};
  const DeviceIdentity& identity = listed->second;
  return identity.kernelName + ":" + std::to_string(identity.diskseq) + ":" + std::to_string(identity.partition) + ":" +
         identity.fingerprint;
}

int SysfsDeviceResolver::diskNumbers() {
  int numbers = 0;
  // Takes the highest number plus one, not the count of disks: disks 0 and 4 give 5, so a loop
  // over the numbers also meets the gaps. No disks give 0.
  for (const DiskInfo& disk : listedScan_().disks) numbers = std::max(numbers, disk.number + 1);
  return numbers;
}

// The mutex is already released when the device is opened, and the errno of a failed lookup is
// passed on unchanged.
Opened SysfsDeviceResolver::openDevice(const std::string& deviceName, platform::OpenMode mode) {
  const auto resolved = resolveForOpen(deviceName, mode);
  if (!resolved.ok()) return Opened::failure(resolved.error);
  return openResolved(resolved.value, mode);
}

}  // namespace linuxplatform
