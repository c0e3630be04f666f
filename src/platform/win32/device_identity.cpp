// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/device_identity.h"

#include <cstddef>
#include <vector>

namespace win32 {

namespace {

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

}  // namespace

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

platform::Result<DeviceIdentity> diskIdentity(KernelCalls& calls, HANDLE disk) {
  using Identity = platform::Result<DeviceIdentity>;
  const platform::Result<std::uint64_t> length = deviceLength(calls, disk);
  if (!length.ok()) return Identity::failure(length.error);
  DeviceIdentity identity;
  identity.length = length.value;

  // Windows 10 and later: a GUID per device, a new one for a device that arrives again.
  STORAGE_DEVICE_NUMBER_EX numberEx{};
  DWORD returned = 0;
  if (calls.deviceIoControl(disk, IOCTL_STORAGE_GET_DEVICE_NUMBER_EX, nullptr, 0, &numberEx, sizeof numberEx,
                            &returned) &&
      numberEx.DeviceGuid != GUID{}) {
    identity.key = L"guid:" + guidText(numberEx.DeviceGuid);
    return Identity::success(std::move(identity));
  }

  STORAGE_PROPERTY_QUERY query{};
  query.PropertyId = StorageDeviceProperty;
  query.QueryType = PropertyStandardQuery;
  std::vector<unsigned char> answer(1024, 0);
  returned = 0;
  if (!calls.deviceIoControl(disk, IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, answer.data(),
                             static_cast<DWORD>(answer.size()), &returned) ||
      returned < sizeof(STORAGE_DEVICE_DESCRIPTOR)) {
    return Identity::failure(GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_INVALID_DATA);
  }
  const auto* descriptor = reinterpret_cast<const STORAGE_DEVICE_DESCRIPTOR*>(answer.data());
  // Many sticks have no serial number: vendor and product and the length then tell what they can.
  identity.key = L"serial:" + descriptorText(answer, returned, descriptor->VendorIdOffset) + L"|" +
                 descriptorText(answer, returned, descriptor->ProductIdOffset) + L"|" +
                 descriptorText(answer, returned, descriptor->SerialNumberOffset);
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
