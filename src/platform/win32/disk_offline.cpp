// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/disk_offline.h"

#include <array>
#include <memory>
#include <optional>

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

}  // namespace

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
