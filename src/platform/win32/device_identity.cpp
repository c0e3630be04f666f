// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/device_identity.h"

#include <cstddef>
#include <vector>

#include "platform/win32/volume_extents.h"

namespace win32 {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE;

// A descriptor string at an offset of the answer; 0 or an offset outside it means none.
std::wstring descriptorText(const std::vector<unsigned char>& answer, DWORD returned, DWORD offset) {
  if (offset == 0 || offset >= returned || offset >= answer.size()) return {};
  std::wstring text;
  for (std::size_t i = offset; i < returned && answer[i] != 0; ++i) text.push_back(static_cast<wchar_t>(answer[i]));
  return text;
}

std::wstring guidText(const GUID& guid) {
  wchar_t text[40] = {};
  StringFromGUID2(guid, text, 40);
  return text;
}

// Buses whose disks come and go while the system runs, and with them their numbers.
bool comesAndGoes(const DiskDescription& disk) {
  return disk.removableMedia || disk.bus == BusTypeUsb || disk.bus == BusType1394 || disk.bus == BusTypeSd ||
         disk.bus == BusTypeMmc;
}

// Closes a handle this file opened however the asking ends.
struct OpenedHere {
  KernelCalls& calls;
  HANDLE handle;
  ~OpenedHere() {
    if (handle != INVALID_HANDLE_VALUE) calls.closeHandle(handle);
  }
};

// The answer of a volume that has no disk extents at all (a RAM disk, a network or virtual
// volume): it lies on no disk.
bool onNoDisk(DWORD error) {
  return error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_DATA;
}

}  // namespace

std::vector<ListedDisk> listedDisks(KernelCalls& calls) {
  std::vector<ListedDisk> disks;
  for (DiskInterface& seen : calls.diskInterfaces()) {
    // The number needs no access right; a disk that does not answer is not listed.
    const OpenedHere disk{calls, calls.createFile(seen.path.c_str(), 0, kShareAll, OPEN_EXISTING, 0)};
    if (disk.handle == INVALID_HANDLE_VALUE) continue;
    const platform::Result<std::uint32_t> number = openedDiskNumber(calls, disk.handle);
    if (number.ok()) disks.push_back({number.value, std::move(seen)});
  }
  return disks;
}

platform::Result<std::uint64_t> deviceLength(KernelCalls& calls, HANDLE device) {
  GET_LENGTH_INFORMATION info{};
  DWORD returned = 0;
  if (!calls.deviceIoControl(device, IOCTL_DISK_GET_LENGTH_INFO, nullptr, 0, &info, sizeof info, &returned)) {
    return platform::Result<std::uint64_t>::failure(GetLastError());
  }
  return platform::Result<std::uint64_t>::success(static_cast<std::uint64_t>(info.Length.QuadPart));
}

platform::Result<std::uint32_t> openedDiskNumber(KernelCalls& calls, HANDLE disk) {
  STORAGE_DEVICE_NUMBER number{};
  DWORD returned = 0;
  if (!calls.deviceIoControl(disk, IOCTL_STORAGE_GET_DEVICE_NUMBER, nullptr, 0, &number, sizeof number, &returned)) {
    return platform::Result<std::uint32_t>::failure(GetLastError());
  }
  // A partition answers with its disk's number and a partition number of its own: not a disk.
  if (number.PartitionNumber != 0 && number.PartitionNumber != static_cast<DWORD>(-1)) {
    return platform::Result<std::uint32_t>::failure(ERROR_INVALID_FUNCTION);
  }
  return platform::Result<std::uint32_t>::success(number.DeviceNumber);
}

platform::Result<DiskDescription> describeDisk(KernelCalls& calls, HANDLE disk) {
  STORAGE_PROPERTY_QUERY query{};
  query.PropertyId = StorageDeviceProperty;
  query.QueryType = PropertyStandardQuery;
  std::vector<unsigned char> answer(1024, 0);
  DWORD returned = 0;
  if (!calls.deviceIoControl(disk, IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, answer.data(),
                             static_cast<DWORD>(answer.size()), &returned) ||
      returned < sizeof(STORAGE_DEVICE_DESCRIPTOR)) {
    return platform::Result<DiskDescription>::failure(GetLastError() != ERROR_SUCCESS ? GetLastError()
                                                                                      : ERROR_INVALID_DATA);
  }
  const auto* descriptor = reinterpret_cast<const STORAGE_DEVICE_DESCRIPTOR*>(answer.data());
  DiskDescription described;
  described.vendor = descriptorText(answer, returned, descriptor->VendorIdOffset);
  described.product = descriptorText(answer, returned, descriptor->ProductIdOffset);
  described.serial = descriptorText(answer, returned, descriptor->SerialNumberOffset);
  described.removableMedia = descriptor->RemovableMedia != FALSE;
  described.bus = descriptor->BusType;
  return platform::Result<DiskDescription>::success(std::move(described));
}

platform::Result<DeviceIdentity> diskIdentity(KernelCalls& calls, HANDLE disk) {
  using Identity = platform::Result<DeviceIdentity>;
  const platform::Result<std::uint64_t> length = deviceLength(calls, disk);
  if (!length.ok()) return Identity::failure(length.error);
  const platform::Result<std::uint32_t> number = openedDiskNumber(calls, disk);
  if (!number.ok()) return Identity::failure(number.error);
  DeviceIdentity identity;
  identity.length = length.value;

  // Windows 10 and later: a GUID derived from the device's identifiers, so the same for every
  // unit of a kind that shares them; it tells kinds apart, not units.
  STORAGE_DEVICE_NUMBER_EX numberEx{};
  DWORD returned = 0;
  const bool guid = calls.deviceIoControl(disk, IOCTL_STORAGE_GET_DEVICE_NUMBER_EX, nullptr, 0, &numberEx,
                                          sizeof numberEx, &returned) &&
                    numberEx.DeviceGuid != GUID{};
  // Without a GUID the descriptor is the kind's only name. A disk that does not describe itself
  // may be one that comes and goes.
  const platform::Result<DiskDescription> described = describeDisk(calls, disk);
  if (!described.ok() && !guid) return Identity::failure(described.error);
  if (guid) {
    identity.key = L"guid:" + guidText(numberEx.DeviceGuid);
  } else {
    identity.key = L"serial:" + described.value.vendor + L"|" + described.value.product + L"|" + described.value.serial;
  }

  // The unit: the instance of the disk device with this number, and when it arrived.
  std::uint64_t arrival = 0;
  for (const ListedDisk& listed : listedDisks(calls)) {
    if (listed.number != number.value) continue;
    arrival = listed.seen.arrival;
    identity.unit = L"pnp:" + listed.seen.instance + L"@" + std::to_wstring(arrival);
    break;
  }
  // The medium: a card taken out and another put in counts one up, in the same reader that
  // arrived once.
  ULONG mediaChanges = 0;
  returned = 0;
  if (calls.deviceIoControl(disk, IOCTL_STORAGE_CHECK_VERIFY2, nullptr, 0, &mediaChanges, sizeof mediaChanges,
                            &returned) &&
      returned >= sizeof mediaChanges) {
    identity.unit += L"|media:" + std::to_wstring(mediaChanges);
  }
  identity.ambiguous = arrival == 0 && (!described.ok() || comesAndGoes(described.value));
  return Identity::success(std::move(identity));
}

platform::Result<DeviceIdentity> volumeIdentity(KernelCalls& calls, HANDLE volume, const std::wstring& volumeName) {
  using Identity = platform::Result<DeviceIdentity>;
  const platform::Result<std::uint64_t> length = deviceLength(calls, volume);
  if (!length.ok()) return Identity::failure(length.error);
  DeviceIdentity identity{volumeName, length.value, {}, false};
  const platform::Result<std::vector<VolumeExtent>> extents = volumeExtents(calls, volume);
  if (!extents.ok()) {
    if (onNoDisk(extents.error)) return Identity::success(std::move(identity));
    return Identity::failure(extents.error);
  }
  // Cards written from one image share the volume's name: the disk under it tells them apart.
  for (const VolumeExtent& extent : extents.value) {
    const std::wstring name = L"\\\\.\\PhysicalDrive" + std::to_wstring(extent.disk);
    const OpenedHere disk{calls, calls.createFile(name.c_str(), GENERIC_READ, kShareAll, OPEN_EXISTING, 0)};
    if (disk.handle == INVALID_HANDLE_VALUE) return Identity::failure(GetLastError());
    const platform::Result<DeviceIdentity> under = diskIdentity(calls, disk.handle);
    if (!under.ok()) return Identity::failure(under.error);
    identity.unit += under.value.key + L"|" + under.value.unit + L"|" + std::to_wstring(under.value.length) + L"+" +
                     std::to_wstring(extent.offset) + L";";
    identity.ambiguous = identity.ambiguous || under.value.ambiguous;
  }
  return Identity::success(std::move(identity));
}

platform::Result<std::wstring> volumeOfLetter(KernelCalls& calls, wchar_t letter) {
  const wchar_t root[] = {letter, L':', L'\\', L'\0'};
  std::vector<wchar_t> volume(MAX_PATH + 1, L'\0');
  if (!calls.volumeNameForMountPoint(root, volume.data(), static_cast<DWORD>(volume.size()))) {
    return platform::Result<std::wstring>::failure(GetLastError());
  }
  std::wstring name = volume.data();
  if (!name.empty() && name.back() == L'\\') name.pop_back();
  return platform::Result<std::wstring>::success(std::move(name));
}

}  // namespace win32
