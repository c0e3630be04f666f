// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a disk or volume is, beyond the name it is opened by: disk numbers and drive letters are
// handed out again when sticks are swapped, so a name listed a while ago may mean another device
// now. A listing records the identity of each device it probes; every later open compares.
//
// What the storage stack says of a device (its DeviceGuid, vendor, product and serial, a volume's
// GUID name) is the same for every unit of a kind: the GUID is derived from the hardware's
// identifiers, cheap sticks share a serial or have none, and a volume's name comes from its
// partition table, which every card written from one image shares. So an identity also records
// the unit and medium: the disk device's PnP instance and when it last arrived (a stick plugged
// in again arrives anew), and the media change count (a card swapped in a reader counts one up).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/os_result.h"
#include "platform/win32/kernel_calls.h"

namespace win32 {

struct DeviceIdentity {
  // A disk: "guid:" and its DeviceGuid where the storage stack gives one, else "serial:" and its
  // vendor, product and serial number. A volume: its "\\?\Volume{...}" name.
  std::wstring key;
  std::uint64_t length = 0;
  // Which unit and medium: a disk's instance, arrival and media change count; a volume's: those
  // of the disks it lies on, with its offset on each.
  std::wstring unit;
  // Nothing recorded tells this unit from another of its kind that could take its place (a stick
  // or card on a system that notes no arrival): a job refuses it rather than trust the name.
  bool ambiguous = false;

  bool operator==(const DeviceIdentity& other) const {
    return key == other.key && length == other.length && unit == other.unit && ambiguous == other.ambiguous;
  }
  bool operator!=(const DeviceIdentity& other) const { return !(*this == other); }
};

// A disk the system lists now: its number and what its interface tells of the unit.
struct ListedDisk {
  DWORD number = 0;
  DiskInterface seen;
};

// Every disk of the system's disk interfaces, by the number its interface answers; in the
// system's order.
std::vector<ListedDisk> listedDisks(KernelCalls& calls);

// Asked of the opened disk itself.
platform::Result<DeviceIdentity> diskIdentity(KernelCalls& calls, HANDLE disk);
// Asked of the opened volume, whose name is volumeName, and of each disk it lies on.
platform::Result<DeviceIdentity> volumeIdentity(KernelCalls& calls, HANDLE volume, const std::wstring& volumeName);
// The number of the opened disk (IOCTL_STORAGE_GET_DEVICE_NUMBER), whatever name opened it.
platform::Result<std::uint32_t> openedDiskNumber(KernelCalls& calls, HANDLE disk);
// The volume that holds drive letter `letter` now, as "\\?\Volume{...}" (no trailing backslash).
platform::Result<std::wstring> volumeOfLetter(KernelCalls& calls, wchar_t letter);
// The length of an opened disk or volume.
platform::Result<std::uint64_t> deviceLength(KernelCalls& calls, HANDLE device);

// What the storage stack says of an opened disk beyond its size.
struct DiskDescription {
  std::wstring vendor;
  std::wstring product;
  std::wstring serial;
  bool removableMedia = false;
  STORAGE_BUS_TYPE bus = BusTypeUnknown;
};
platform::Result<DiskDescription> describeDisk(KernelCalls& calls, HANDLE disk);

}  // namespace win32
