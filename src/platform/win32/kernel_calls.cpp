// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/kernel_calls.h"

#include <cstddef>
#include <memory>

// After windows_api.h, which kernel_calls.h includes: these build on its types.
// clang-format off
#include <setupapi.h>
#include <devpropdef.h>
#include <virtdisk.h>
// clang-format on

namespace win32 {

namespace {

// The disk device interface class and the device property "last arrival date", by value: the
// headers only declare them.
constexpr GUID kDiskInterfaceClass{0x53f56307, 0xb6bf, 0x11d0, {0x94, 0xf2, 0x00, 0xa0, 0xc9, 0x1e, 0xfb, 0x8b}};
constexpr DEVPROPKEY kLastArrivalDate{{0x83da6326, 0x97a6, 0x4088, {0x94, 0x53, 0xa1, 0x92, 0x3f, 0x57, 0x3b, 0x29}},
                                      102};

// A device instance ID is at most 200 characters.
constexpr DWORD kInstanceCharacters = 201;

struct DeviceInfoSetClose {
  void operator()(void* set) const { SetupDiDestroyDeviceInfoList(set); }
};

std::uint64_t arrivalOf(HDEVINFO set, SP_DEVINFO_DATA& device) {
  DEVPROPTYPE type = 0;
  FILETIME arrived{};
  if (!SetupDiGetDevicePropertyW(set, &device, &kLastArrivalDate, &type, reinterpret_cast<BYTE*>(&arrived),
                                 sizeof arrived, nullptr, 0) ||
      type != DEVPROP_TYPE_FILETIME) {
    return 0;
  }
  return (std::uint64_t{arrived.dwHighDateTime} << 32U) | arrived.dwLowDateTime;
}

}  // namespace

std::vector<DiskInterface> KernelCalls::diskInterfaces() {
  std::vector<DiskInterface> disks;
  HDEVINFO found = SetupDiGetClassDevsW(&kDiskInterfaceClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  if (found == INVALID_HANDLE_VALUE) return disks;
  const std::unique_ptr<void, DeviceInfoSetClose> set(found);
  for (DWORD index = 0;; ++index) {
    SP_DEVICE_INTERFACE_DATA entry{};
    entry.cbSize = sizeof entry;
    if (!SetupDiEnumDeviceInterfaces(found, nullptr, &kDiskInterfaceClass, index, &entry)) break;
    DWORD bytes = 0;
    SetupDiGetDeviceInterfaceDetailW(found, &entry, nullptr, 0, &bytes, nullptr);
    if (bytes < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) continue;
    std::vector<std::byte> detailBytes(bytes);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(detailBytes.data());
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    if (!SetupDiGetDeviceInterfaceDetailW(found, &entry, detail, bytes, nullptr, &device)) continue;
    DiskInterface disk;
    disk.path = detail->DevicePath;
    std::vector<wchar_t> instance(kInstanceCharacters, L'\0');
    if (SetupDiGetDeviceInstanceIdW(found, &device, instance.data(), static_cast<DWORD>(instance.size()), nullptr)) {
      disk.instance = instance.data();
    }
    disk.arrival = arrivalOf(found, device);
    disks.push_back(std::move(disk));
  }
  return disks;
}

std::vector<std::wstring> KernelCalls::virtualDiskHosts(HANDLE disk) {
  std::vector<std::wstring> hosts;
  constexpr auto kFlags = static_cast<GET_STORAGE_DEPENDENCY_FLAG>(GET_STORAGE_DEPENDENCY_FLAG_HOST_VOLUMES |
                                                                   GET_STORAGE_DEPENDENCY_FLAG_DISK_HANDLE);
  ULONG bytes = sizeof(STORAGE_DEPENDENCY_INFO);
  std::vector<std::byte> answer;
  // Asked again with the room the first answer names; a disk that is no virtual one answers
  // with an error.
  for (int attempt = 0; attempt < 2; ++attempt) {
    answer.assign(bytes, std::byte{0});
    auto* info = reinterpret_cast<STORAGE_DEPENDENCY_INFO*>(answer.data());
    info->Version = STORAGE_DEPENDENCY_INFO_VERSION_2;
    ULONG used = 0;
    const DWORD error = GetStorageDependencyInformation(disk, kFlags, bytes, info, &used);
    if (error == ERROR_SUCCESS) {
      for (ULONG i = 0; i < info->NumberEntries; ++i) {
        const STORAGE_DEPENDENCY_INFO_TYPE_2& entry = (&info->Version2Entries[0])[i];
        if (entry.HostVolumeName != nullptr) hosts.emplace_back(entry.HostVolumeName);
      }
      return hosts;
    }
    if (error != ERROR_INSUFFICIENT_BUFFER || used <= bytes) return hosts;
    bytes = used;
  }
  return hosts;
}

std::vector<std::wstring> KernelCalls::machineStrings(const wchar_t* key, const wchar_t* value) {
  constexpr DWORD kTypes = RRF_RT_REG_SZ | RRF_RT_REG_MULTI_SZ;
  DWORD bytes = 0;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, key, value, kTypes, nullptr, nullptr, &bytes) != ERROR_SUCCESS) return {};
  std::vector<wchar_t> data(bytes / sizeof(wchar_t) + 2, L'\0');
  bytes = static_cast<DWORD>(data.size() * sizeof(wchar_t));
  if (RegGetValueW(HKEY_LOCAL_MACHINE, key, value, kTypes, nullptr, data.data(), &bytes) != ERROR_SUCCESS) return {};
  // Both types read as strings that follow one another, an empty one ending the list.
  std::vector<std::wstring> strings;
  for (const wchar_t* at = data.data(); at < data.data() + data.size() && *at != L'\0';) {
    strings.emplace_back(at);
    at += strings.back().size() + 1;
  }
  return strings;
}

}  // namespace win32
