// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/disk_offline.h"

#include <array>
#include <memory>
#include <optional>

#include "platform/win32/device_identity.h"
#include "platform/win32/own_errors.h"
#include "platform/win32/volume_extents.h"
#include "platform/win32/win_block_handle.h"

namespace win32 {

namespace {

using HeldVolumes = platform::Result<std::vector<platform::BlockHandlePtr>>;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE;

// Room for a volume's name or a path's root; long paths need more than MAX_PATH.
constexpr DWORD kNameCharacters = 32768;

// "\\?\Volume{...}\" as the enumeration and the mount points give it opens the root folder; the
// volume itself is the name without its last backslash.
std::wstring deviceOf(std::wstring volumeName) {
  if (!volumeName.empty() && volumeName.back() == L'\\') volumeName.pop_back();
  return volumeName;
}

// The disks of the volume opened by that name, asked without any access right (the extents need
// none, and a volume held by others still answers).
platform::Result<std::vector<DWORD>> disksOfDevice(KernelCalls& calls, const std::wstring& device) {
  const HANDLE handle = calls.createFile(device.c_str(), 0, kShareAll, OPEN_EXISTING, 0);
  if (handle == INVALID_HANDLE_VALUE) return platform::Result<std::vector<DWORD>>::failure(GetLastError());
  platform::Result<std::vector<DWORD>> disks = volumeDisks(calls, handle);
  const DWORD error = disks.ok() ? ERROR_SUCCESS : disks.error;
  calls.closeHandle(handle);
  if (error != ERROR_SUCCESS) return platform::Result<std::vector<DWORD>>::failure(error);
  return disks;
}

// The volume that holds a path, as its device name.
platform::Result<std::wstring> volumeOfPath(KernelCalls& calls, const std::wstring& path) {
  std::vector<wchar_t> root(kNameCharacters, L'\0');
  if (!calls.volumePathName(path.c_str(), root.data(), kNameCharacters)) {
    return platform::Result<std::wstring>::failure(GetLastError());
  }
  std::vector<wchar_t> volume(kNameCharacters, L'\0');
  if (!calls.volumeNameForMountPoint(root.data(), volume.data(), kNameCharacters)) {
    return platform::Result<std::wstring>::failure(GetLastError());
  }
  return platform::Result<std::wstring>::success(deviceOf(volume.data()));
}

platform::Result<std::vector<DWORD>> disksOfPath(KernelCalls& calls, const std::wstring& path) {
  const platform::Result<std::wstring> volume = volumeOfPath(calls, path);
  if (!volume.ok()) return platform::Result<std::vector<DWORD>>::failure(volume.error);
  return disksOfDevice(calls, volume.value);
}

// The answer of a volume that has no disk extents at all: a RAM disk (Windows PE runs from one,
// as X:), a network or virtual volume. It lies on none of the disks a restore may write.
bool onNoDisk(DWORD error) {
  return error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_DATA;
}

bool lockWithin(KernelCalls& calls, platform::BlockHandle& volume) {
  for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
    if (attempt > 0) calls.sleep(kLockPauseMs);
    if (volume.lock() == platform::kSuccess) return true;
  }
  return false;
}

// Ends the enumeration however the walk ends.
struct VolumeFind {
  KernelCalls& calls;
  HANDLE find;
  ~VolumeFind() {
    if (find != INVALID_HANDLE_VALUE) calls.findVolumeClose(find);
  }
};

// Storage Spaces' own GPT partition type: the disk is a pool's member.
constexpr GUID kStorageSpacesPartition{0xe75caf8f, 0xf680, 0x4cee, {0xaf, 0xa3, 0xb0, 0x01, 0xe5, 0x6e, 0xfc, 0x2d}};

// Closes a handle this file opened however the asking ends.
struct OpenedHere {
  KernelCalls& calls;
  HANDLE handle;
  ~OpenedHere() {
    if (handle != INVALID_HANDLE_VALUE) calls.closeHandle(handle);
  }
};

bool holdsStorageSpacesPartition(KernelCalls& calls, HANDLE disk) {
  constexpr std::size_t kEntries = 128;  // a GPT's usual table; grown where the answer asks
  std::size_t entries = kEntries;
  for (int attempt = 0; attempt < 4; ++attempt) {
    const std::size_t bytes =
        offsetof(DRIVE_LAYOUT_INFORMATION_EX, PartitionEntry) + entries * sizeof(PARTITION_INFORMATION_EX);
    std::vector<unsigned char> buffer(bytes, 0);
    DWORD returned = 0;
    if (calls.deviceIoControl(disk, IOCTL_DISK_GET_DRIVE_LAYOUT_EX, nullptr, 0, buffer.data(),
                              static_cast<DWORD>(bytes), &returned)) {
      const auto* layout = reinterpret_cast<const DRIVE_LAYOUT_INFORMATION_EX*>(buffer.data());
      if (layout->PartitionStyle != PARTITION_STYLE_GPT) return false;
      for (DWORD i = 0; i < layout->PartitionCount && i < entries; ++i) {
        if (layout->PartitionEntry[i].Gpt.PartitionType == kStorageSpacesPartition) return true;
      }
      return false;
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
    entries *= 4;
  }
  return false;
}

// Whether one of the volumes that hold an attached virtual disk's file starts where `extent` does
// (or lies on that disk at all, where extent's offset is none).
bool hostsVirtualDisk(KernelCalls& calls, const VolumeExtent& where, bool wholeDisk) {
  for (const ListedDisk& listed : listedDisks(calls)) {
    const OpenedHere disk{calls, calls.createFile(listed.seen.path.c_str(), GENERIC_READ, kShareAll, OPEN_EXISTING, 0)};
    if (disk.handle == INVALID_HANDLE_VALUE) continue;
    for (const std::wstring& host : calls.virtualDiskHosts(disk.handle)) {
      const OpenedHere volume{calls, calls.createFile(deviceOf(host).c_str(), 0, kShareAll, OPEN_EXISTING, 0)};
      if (volume.handle == INVALID_HANDLE_VALUE) continue;
      const platform::Result<std::vector<VolumeExtent>> extents = volumeExtents(calls, volume.handle);
      if (!extents.ok()) continue;
      for (const VolumeExtent& extent : extents.value) {
        if (extent.disk == where.disk && (wholeDisk || extent.offset == where.offset)) return true;
      }
    }
  }
  return false;
}

}  // namespace

platform::ErrorCode volumeRefusal(KernelCalls& calls, HANDLE volume) {
  const platform::Result<std::vector<VolumeExtent>> extents = volumeExtents(calls, volume);
  if (extents.ok() && hostsVirtualDisk(calls, extents.value.front(), false)) return kErrorHostsVirtualDisk;
  return platform::kSuccess;
}

platform::ErrorCode diskRefusal(KernelCalls& calls, DWORD disk) {
  const std::wstring name = L"\\\\.\\PhysicalDrive" + std::to_wstring(disk);
  {
    const OpenedHere opened{calls, calls.createFile(name.c_str(), GENERIC_READ, kShareAll, OPEN_EXISTING, 0)};
    if (opened.handle != INVALID_HANDLE_VALUE && holdsStorageSpacesPartition(calls, opened.handle)) {
      return kErrorPoolMember;
    }
  }
  if (hostsVirtualDisk(calls, VolumeExtent{disk, 0}, true)) return kErrorHostsVirtualDisk;
  return platform::kSuccess;
}

std::wstring pagingFilePath(const std::wstring& entry) {
  const std::wstring prefix = L"\\??\\";
  return entry.rfind(prefix, 0) == 0 ? entry.substr(prefix.size()) : entry;
}

platform::Result<std::set<DWORD>> systemDisks(KernelCalls& calls) {
  std::set<DWORD> disks;
  std::array<wchar_t, MAX_PATH> windows{};
  const UINT length = calls.windowsDirectory(windows.data(), static_cast<UINT>(windows.size()));
  if (length == 0 || length >= windows.size()) return platform::Result<std::set<DWORD>>::failure(GetLastError());
  const platform::Result<std::wstring> windowsVolume = volumeOfPath(calls, windows.data());
  if (!windowsVolume.ok()) return platform::Result<std::set<DWORD>>::failure(windowsVolume.error);
  const platform::Result<std::vector<DWORD>> windowsDisks = disksOfDevice(calls, windowsVolume.value);
  if (windowsDisks.ok()) {
    disks.insert(windowsDisks.value.begin(), windowsDisks.value.end());
  } else if (!onNoDisk(windowsDisks.error)) {
    return platform::Result<std::set<DWORD>>::failure(windowsDisks.error);
  }

  // The partition the machine started from (the EFI system partition, or the active one), by its
  // kernel device name; it usually has no letter.
  for (const std::wstring& device : calls.machineStrings(L"SYSTEM\\Setup", L"SystemPartition")) {
    const auto found = disksOfDevice(calls, L"\\\\?\\GLOBALROOT" + device);
    if (found.ok()) disks.insert(found.value.begin(), found.value.end());
  }
  for (const std::wstring& entry : calls.machineStrings(
           L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management", L"ExistingPageFiles")) {
    const auto found = disksOfPath(calls, pagingFilePath(entry));
    if (found.ok()) disks.insert(found.value.begin(), found.value.end());
  }
  return platform::Result<std::set<DWORD>>::success(std::move(disks));
}

HeldVolumes takeDiskOffline(KernelCalls& calls, DWORD disk) {
  const platform::Result<std::set<DWORD>> system = systemDisks(calls);
  if (!system.ok()) return HeldVolumes::failure(system.error);
  if (system.value.count(disk) != 0) return HeldVolumes::failure(platform::kErrorSystemDisk);

  std::vector<std::unique_ptr<WinBlockHandle>> onDisk;
  std::vector<wchar_t> name(kNameCharacters, L'\0');
  VolumeFind walk{calls, calls.findFirstVolume(name.data(), kNameCharacters)};
  if (walk.find == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error != ERROR_NO_MORE_FILES) return HeldVolumes::failure(error);
  }
  for (bool more = walk.find != INVALID_HANDLE_VALUE; more;
       more = calls.findNextVolume(walk.find, name.data(), kNameCharacters) != FALSE) {
    const std::wstring device = deviceOf(name.data());
    // A volume without extents (an optical drive, a reader without a card) is on no disk.
    const platform::Result<std::vector<DWORD>> disks = disksOfDevice(calls, device);
    if (!disks.ok()) continue;
    bool here = false;
    for (const DWORD d : disks.value) here = here || d == disk;
    if (!here) continue;
    const HANDLE handle = calls.createFile(device.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, OPEN_EXISTING, 0);
    if (handle == INVALID_HANDLE_VALUE) return HeldVolumes::failure(platform::kErrorVolumeInUse);
    onDisk.push_back(std::make_unique<WinBlockHandle>(calls, handle, HandleKind::Volume));
  }
  if (const DWORD error = GetLastError(); walk.find != INVALID_HANDLE_VALUE && error != ERROR_NO_MORE_FILES) {
    return HeldVolumes::failure(error);
  }

  // All or nothing: a refused lock drops the handles, which releases the locks already taken.
  for (const auto& volume : onDisk) {
    if (!lockWithin(calls, *volume)) return HeldVolumes::failure(platform::kErrorVolumeInUse);
  }
  std::vector<platform::BlockHandlePtr> held;
  for (auto& volume : onDisk) {
    // Locked, the volume stays out of use even where the dismount is refused.
    static_cast<void>(volume->dismount());
    held.push_back(std::move(volume));
  }
  return HeldVolumes::success(std::move(held));
}

platform::ErrorCode keepVolumeLocked(KernelCalls& calls, platform::BlockHandle& volume) {
  // A dismount without the lock would pull the file system from under the programs that keep
  // files open on it, and anyone could mount it again before the first write.
  if (!lockWithin(calls, volume)) return platform::kErrorVolumeInUse;
  static_cast<void>(volume.dismount());
  return platform::kSuccess;
}

}  // namespace win32
