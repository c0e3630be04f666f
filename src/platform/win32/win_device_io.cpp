// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/win_device_io.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "platform/win32/disk_offline.h"
#include "platform/win32/long_path.h"
#include "platform/win32/system_message.h"
#include "platform/win32/text.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/win_block_handle.h"

namespace win32 {

namespace {

struct OpenFlags {
  DWORD access;
  DWORD share;
  DWORD attributes;
};

OpenFlags flagsFor(platform::OpenMode mode) {
  switch (mode) {
    case platform::OpenMode::Probe:
    case platform::OpenMode::ReadShared:
      return {GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_FLAG_SEQUENTIAL_SCAN};
    case platform::OpenMode::ReadWriteShared:
      return {GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, 0};
    case platform::OpenMode::WriteImage:
      return {GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, FILE_ATTRIBUTE_NORMAL};
    case platform::OpenMode::ReadImage:
      return {GENERIC_READ, FILE_SHARE_READ, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN};
    case platform::OpenMode::ReadBack:
      // Past the system's cache: the medium answers, not the memory the copy wrote into.
      return {GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_FLAG_NO_BUFFERING | FILE_FLAG_SEQUENTIAL_SCAN};
  }
  return {GENERIC_READ, FILE_SHARE_READ, 0};
}

bool isDeviceName(const std::string& name) { return name.rfind("\\\\.\\", 0) == 0; }

// "\\.\C:": a volume by its drive letter.
bool isVolumeName(const std::string& name) { return isDeviceName(name) && name.size() == 6 && name[5] == ':'; }

std::string upperCase(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return text;
}

bool isDiskName(const std::string& name) { return upperCase(name).rfind("\\\\.\\PHYSICALDRIVE", 0) == 0; }

HandleKind kindOf(const std::string& name) {
  if (!isDeviceName(name)) return HandleKind::File;
  if (isVolumeName(name)) return HandleKind::Volume;
  return isDiskName(name) ? HandleKind::Disk : HandleKind::Other;
}

using Opened = platform::Result<platform::BlockHandlePtr>;

// The device or file opened in mode; path is what the system is given.
Opened openAs(KernelCalls& calls, const std::wstring& path, HandleKind kind, platform::OpenMode mode) {
  const OpenFlags flags = flagsFor(mode);
  const HANDLE handle = calls.createFile(path.c_str(), flags.access, flags.share, OPEN_EXISTING, flags.attributes);
  if (handle == INVALID_HANDLE_VALUE) return Opened::failure(GetLastError());
  // A volume handle stops at the file system's end unless extended access is allowed: without it
  // the final sectors past the file system could be neither read nor written. Refused on a volume
  // without a file system, which needs no such permission.
  if (kind == HandleKind::Volume) {
    DWORD returned = 0;
    calls.deviceIoControl(handle, FSCTL_ALLOW_EXTENDED_DASD_IO, nullptr, 0, nullptr, 0, &returned);
  }
  return Opened::success(
      std::make_unique<WinBlockHandle>(calls, handle, kind, mode == platform::OpenMode::ReadWriteShared));
}

}  // namespace

Opened WinDeviceIo::open(const std::string& name, platform::OpenMode mode) {
  const HandleKind kind = kindOf(name);
  if (kind == HandleKind::Disk || kind == HandleKind::Volume) return openBound(name, mode);
  return openAs(calls_, longPath(name), kind, mode);
}

Opened WinDeviceIo::openBound(const std::string& name, platform::OpenMode mode) {
  const HandleKind kind = kindOf(name);
  const std::string key = upperCase(name);
  const bool probe = mode == platform::OpenMode::Probe;
  std::optional<DeviceIdentity> listed;
  if (!probe) {
    const std::lock_guard<std::mutex> guard(mutex_);
    const auto found = listed_.find(key);
    if (found == listed_.end()) return Opened::failure(platform::kErrorDeviceChanged);
    listed = found->second;
  }
  std::wstring path = widen(name);
  std::wstring volumeName;
  if (kind == HandleKind::Volume) {
    // A job opens the volume by its own name, once the letter is seen to still name it: a letter
    // handed to another volume in between cannot lead there.
    const platform::Result<std::wstring> volume = volumeOfLetter(calls_, static_cast<wchar_t>(key[4]));
    if (!volume.ok()) return Opened::failure(probe ? volume.error : platform::kErrorDeviceChanged);
    if (listed && listed->key != volume.value) return Opened::failure(platform::kErrorDeviceChanged);
    volumeName = volume.value;
    if (!probe) path = volumeName;
  }
  Opened opened = openAs(calls_, path, kind, mode);
  if (!opened.ok()) {
    if (probe) {
      const std::lock_guard<std::mutex> guard(mutex_);
      listed_.erase(key);
    }
    return opened;
  }
  // What the opened handle reaches, asked of the handle.
  const HANDLE native = static_cast<WinBlockHandle*>(opened.value.get())->native();
  platform::Result<DeviceIdentity> reached = platform::Result<DeviceIdentity>::failure(ERROR_INVALID_FUNCTION);
  if (kind == HandleKind::Disk) {
    reached = diskIdentity(calls_, native);
  } else if (const platform::Result<std::uint64_t> length = deviceLength(calls_, native); length.ok()) {
    reached = platform::Result<DeviceIdentity>::success(DeviceIdentity{volumeName, length.value});
  }
  const std::lock_guard<std::mutex> guard(mutex_);
  if (probe) {
    // The name stands for what it reaches now, or for nothing a job may open.
    if (reached.ok()) {
      listed_[key] = reached.value;
    } else {
      listed_.erase(key);
    }
    return opened;
  }
  if (!reached.ok() || reached.value != *listed) {
    static_cast<void>(opened.value->close());
    return Opened::failure(platform::kErrorDeviceChanged);
  }
  return opened;
}

platform::Status WinDeviceIo::createEmpty(const std::string& path) {
  UniqueHandle handle(CreateFileW(longPath(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle.valid()) return GetLastError();
  return handle.close();
}

bool WinDeviceIo::fileExists(const std::string& path) {
  const std::wstring wide = longPath(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return true;
  // A link exists only when what it points to does.
  const UniqueHandle target(CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return target.valid();
}

std::string WinDeviceIo::systemMessage(platform::ErrorCode code) {
  if (std::string own = platform::ownMessage(code); !own.empty()) return own;
  return win32::systemMessage(code);
}

platform::Result<std::vector<platform::BlockHandlePtr>> WinDeviceIo::takeDiskOffline(std::uint32_t disk) {
  return win32::takeDiskOffline(calls_, disk);
}

platform::Status WinDeviceIo::takeVolumeOffline(platform::BlockHandle& volume) {
  return keepVolumeLocked(calls_, volume);
}

}  // namespace win32
