// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/win_device_io.h"

#include <algorithm>
#include <limits>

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

bool isDiskName(const std::string& name) { return name.rfind("\\\\.\\PhysicalDrive", 0) == 0; }

HandleKind kindOf(const std::string& name) {
  if (!isDeviceName(name)) return HandleKind::File;
  if (isVolumeName(name)) return HandleKind::Volume;
  return isDiskName(name) ? HandleKind::Disk : HandleKind::Other;
}

}  // namespace

platform::Result<platform::BlockHandlePtr> WinDeviceIo::open(const std::string& name, platform::OpenMode mode) {
  const OpenFlags flags = flagsFor(mode);
  const HandleKind kind = kindOf(name);
  const HANDLE handle =
      calls_.createFile(longPath(name).c_str(), flags.access, flags.share, OPEN_EXISTING, flags.attributes);
  if (handle == INVALID_HANDLE_VALUE) return platform::Result<platform::BlockHandlePtr>::failure(GetLastError());
  // A volume handle stops at the file system's end unless extended access is allowed: without it
  // the final sectors past the file system could be neither read nor written. Refused on a volume
  // without a file system, which needs no such permission.
  if (kind == HandleKind::Volume) {
    DWORD returned = 0;
    calls_.deviceIoControl(handle, FSCTL_ALLOW_EXTENDED_DASD_IO, nullptr, 0, nullptr, 0, &returned);
  }
  return platform::Result<platform::BlockHandlePtr>::success(std::make_unique<WinBlockHandle>(calls_, handle, kind));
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
