// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/win_device_io.h"

#include <algorithm>
#include <limits>

#include "platform/win32/system_message.h"
#include "platform/win32/text.h"
#include "platform/win32/unique_handle.h"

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
  }
  return {GENERIC_READ, FILE_SHARE_READ, 0};
}

bool isDeviceName(const std::string& name) { return name.rfind("\\\\.\\", 0) == 0; }

// "\\.\C:": a volume by its drive letter.
bool isVolumeName(const std::string& name) { return isDeviceName(name) && name.size() == 6 && name[5] == ':'; }

// A control request without input; bytes returned are not needed by any caller.
DWORD control(HANDLE handle, DWORD code, void* out, DWORD outBytes) {
  DWORD returned = 0;
  return DeviceIoControl(handle, code, nullptr, 0, out, outBytes, &returned, nullptr) ? ERROR_SUCCESS : GetLastError();
}

DWORD seek(HANDLE handle, std::uint64_t offset) {
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<LONGLONG>::max())) return ERROR_NEGATIVE_SEEK;
  LARGE_INTEGER position{};
  position.QuadPart = static_cast<LONGLONG>(offset);
  return SetFilePointerEx(handle, position, nullptr, FILE_BEGIN) ? ERROR_SUCCESS : GetLastError();
}

class WinBlockHandle final : public platform::BlockHandle {
 public:
  WinBlockHandle(UniqueHandle handle, bool device) : handle_(std::move(handle)), device_(device) {}

  platform::Result<std::uint32_t> bytesPerSector() override {
    DISK_GEOMETRY geometry{};
    const DWORD error = control(handle_.get(), IOCTL_DISK_GET_DRIVE_GEOMETRY, &geometry, sizeof geometry);
    if (error != ERROR_SUCCESS) return platform::Result<std::uint32_t>::failure(error);
    return platform::Result<std::uint32_t>::success(geometry.BytesPerSector);
  }

  platform::Result<std::uint64_t> length() override {
    if (!device_) {
      LARGE_INTEGER size{};
      if (!GetFileSizeEx(handle_.get(), &size)) return platform::Result<std::uint64_t>::failure(GetLastError());
      return platform::Result<std::uint64_t>::success(static_cast<std::uint64_t>(size.QuadPart));
    }
    GET_LENGTH_INFORMATION info{};
    const DWORD error = control(handle_.get(), IOCTL_DISK_GET_LENGTH_INFO, &info, sizeof info);
    if (error != ERROR_SUCCESS) return platform::Result<std::uint64_t>::failure(error);
    return platform::Result<std::uint64_t>::success(static_cast<std::uint64_t>(info.Length.QuadPart));
  }

  platform::Result<std::uint32_t> diskNumber() override {
    // Room for one extent: a volume spanning more answers ERROR_MORE_DATA and is no match.
    VOLUME_DISK_EXTENTS extents{};
    const DWORD error = control(handle_.get(), IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS, &extents, sizeof extents);
    if (error != ERROR_SUCCESS) return platform::Result<std::uint32_t>::failure(error);
    if (extents.NumberOfDiskExtents < 1) return platform::Result<std::uint32_t>::failure(ERROR_INVALID_DATA);
    return platform::Result<std::uint32_t>::success(extents.Extents[0].DiskNumber);
  }

  platform::Status lock() override { return control(handle_.get(), FSCTL_LOCK_VOLUME, nullptr, 0); }
  platform::Status dismount() override { return control(handle_.get(), FSCTL_DISMOUNT_VOLUME, nullptr, 0); }

  platform::Result<std::size_t> readAt(std::uint64_t offset, void* buffer, std::size_t bytes) override {
    if (bytes > std::numeric_limits<DWORD>::max())
      return platform::Result<std::size_t>::failure(ERROR_INVALID_PARAMETER);
    if (const DWORD error = seek(handle_.get(), offset); error != ERROR_SUCCESS) {
      return platform::Result<std::size_t>::failure(error);
    }
    DWORD done = 0;
    if (!ReadFile(handle_.get(), buffer, static_cast<DWORD>(bytes), &done, nullptr)) {
      return platform::Result<std::size_t>::failure(GetLastError());
    }
    return platform::Result<std::size_t>::success(done);
  }

  platform::Result<std::size_t> writeAt(std::uint64_t offset, const void* buffer, std::size_t bytes) override {
    if (bytes > std::numeric_limits<DWORD>::max())
      return platform::Result<std::size_t>::failure(ERROR_INVALID_PARAMETER);
    if (const DWORD error = seek(handle_.get(), offset); error != ERROR_SUCCESS) {
      return platform::Result<std::size_t>::failure(error);
    }
    // A short write without an error is retried from where it stopped; no progress is a failure.
    const auto* bytesLeft = static_cast<const unsigned char*>(buffer);
    std::size_t written = 0;
    while (written < bytes) {
      DWORD done = 0;
      if (!WriteFile(handle_.get(), bytesLeft + written, static_cast<DWORD>(bytes - written), &done, nullptr)) {
        return platform::Result<std::size_t>::failure(GetLastError());
      }
      if (done == 0) return platform::Result<std::size_t>::failure(ERROR_WRITE_FAULT);
      written += done;
    }
    return platform::Result<std::size_t>::success(written);
  }

  platform::Status flush() override { return FlushFileBuffers(handle_.get()) ? ERROR_SUCCESS : GetLastError(); }

  platform::Status close() override {
    if (!handle_.valid()) return ERROR_INVALID_HANDLE;
    return handle_.close();
  }

 private:
  UniqueHandle handle_;
  bool device_;
};

}  // namespace

platform::Result<platform::BlockHandlePtr> WinDeviceIo::open(const std::string& name, platform::OpenMode mode) {
  const OpenFlags flags = flagsFor(mode);
  UniqueHandle handle(
      CreateFileW(widen(name).c_str(), flags.access, flags.share, nullptr, OPEN_EXISTING, flags.attributes, nullptr));
  if (!handle.valid()) return platform::Result<platform::BlockHandlePtr>::failure(GetLastError());
  // A volume handle stops at the file system's end unless extended access is allowed: without it
  // the final sectors past the file system could be neither read nor written. Refused on a volume
  // without a file system, which needs no such permission.
  if (isVolumeName(name)) control(handle.get(), FSCTL_ALLOW_EXTENDED_DASD_IO, nullptr, 0);
  return platform::Result<platform::BlockHandlePtr>::success(
      std::make_unique<WinBlockHandle>(std::move(handle), isDeviceName(name)));
}

platform::Status WinDeviceIo::createEmpty(const std::string& path) {
  UniqueHandle handle(CreateFileW(widen(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle.valid()) return GetLastError();
  return handle.close();
}

bool WinDeviceIo::fileExists(const std::string& path) {
  const std::wstring wide = widen(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return true;
  // A link exists only when what it points to does.
  const UniqueHandle target(CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return target.valid();
}

std::string WinDeviceIo::systemMessage(platform::ErrorCode code) { return win32::systemMessage(code); }

}  // namespace win32
