// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a disk or volume is, beyond the name it is opened by: disk numbers and drive letters are
// handed out again when sticks are swapped, so a name listed a while ago may mean another device
// now. A listing records the identity of each device it probes; every later open compares.
#include <cstdint>
#include <string>

#include "platform/os_result.h"
#include "platform/win32/kernel_calls.h"

namespace win32 {

struct DeviceIdentity {
  // A disk: "guid:" and its DeviceGuid where the storage stack gives one, else "serial:" and its
  // vendor, product and serial number. A volume: its "\\?\Volume{...}" name.
  std::wstring key;
  std::uint64_t length = 0;

  bool operator==(const DeviceIdentity& other) const { return key == other.key && length == other.length; }
  bool operator!=(const DeviceIdentity& other) const { return !(*this == other); }
};

// Asked of the opened disk itself.
platform::Result<DeviceIdentity> diskIdentity(KernelCalls& calls, HANDLE disk);
// The number of the opened disk (IOCTL_STORAGE_GET_DEVICE_NUMBER), whatever name opened it.
platform::Result<std::uint32_t> openedDiskNumber(KernelCalls& calls, HANDLE disk);
// The volume that holds drive letter `letter` now, as "\\?\Volume{...}" (no trailing backslash).
platform::Result<std::wstring> volumeOfLetter(KernelCalls& calls, wchar_t letter);
// The length of an opened disk or volume.
platform::Result<std::uint64_t> deviceLength(KernelCalls& calls, HANDLE device);

}  // namespace win32
