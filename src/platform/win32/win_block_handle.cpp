// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/win_block_handle.h"

#include <limits>
#include <utility>

#include "platform/win32/volume_extents.h"

namespace win32 {

DWORD WinBlockHandle::control(DWORD code, void* out, DWORD outBytes) {
  DWORD returned = 0;
  return calls_.deviceIoControl(handle_, code, nullptr, 0, out, outBytes, &returned) ? ERROR_SUCCESS : GetLastError();
}

DWORD WinBlockHandle::seek(std::uint64_t offset) {
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<LONGLONG>::max())) return ERROR_NEGATIVE_SEEK;
  LARGE_INTEGER position{};
  position.QuadPart = static_cast<LONGLONG>(offset);
  return calls_.setFilePointerEx(handle_, position) ? ERROR_SUCCESS : GetLastError();
}

platform::Result<std::uint32_t> WinBlockHandle::bytesPerSector() {
  DISK_GEOMETRY geometry{};
  const DWORD error = control(IOCTL_DISK_GET_DRIVE_GEOMETRY, &geometry, sizeof geometry);
  if (error != ERROR_SUCCESS) return platform::Result<std::uint32_t>::failure(error);
  return platform::Result<std::uint32_t>::success(geometry.BytesPerSector);
}

platform::Result<std::uint64_t> WinBlockHandle::length() {
  if (kind_ == HandleKind::File) {
    LARGE_INTEGER size{};
    if (!calls_.getFileSizeEx(handle_, &size)) return platform::Result<std::uint64_t>::failure(GetLastError());
    return platform::Result<std::uint64_t>::success(static_cast<std::uint64_t>(size.QuadPart));
  }
  GET_LENGTH_INFORMATION info{};
  const DWORD error = control(IOCTL_DISK_GET_LENGTH_INFO, &info, sizeof info);
  if (error != ERROR_SUCCESS) return platform::Result<std::uint64_t>::failure(error);
  return platform::Result<std::uint64_t>::success(static_cast<std::uint64_t>(info.Length.QuadPart));
}

platform::Result<std::uint32_t> WinBlockHandle::diskNumber() {
  const platform::Result<std::vector<DWORD>> disks = volumeDisks(calls_, handle_);
  if (!disks.ok()) return platform::Result<std::uint32_t>::failure(disks.error);
  return platform::Result<std::uint32_t>::success(disks.value.front());
}

platform::Status WinBlockHandle::lock() { return control(FSCTL_LOCK_VOLUME, nullptr, 0); }

platform::Status WinBlockHandle::dismount() { return control(FSCTL_DISMOUNT_VOLUME, nullptr, 0); }

platform::Result<std::size_t> WinBlockHandle::readAt(std::uint64_t offset, void* buffer, std::size_t bytes) {
  if (bytes > std::numeric_limits<DWORD>::max()) return platform::Result<std::size_t>::failure(ERROR_INVALID_PARAMETER);
  if (const DWORD error = seek(offset); error != ERROR_SUCCESS) return platform::Result<std::size_t>::failure(error);
  DWORD done = 0;
  if (!calls_.readFile(handle_, buffer, static_cast<DWORD>(bytes), &done)) {
    return platform::Result<std::size_t>::failure(GetLastError());
  }
  return platform::Result<std::size_t>::success(done);
}

platform::Result<std::size_t> WinBlockHandle::writeAt(std::uint64_t offset, const void* buffer, std::size_t bytes) {
  if (bytes > std::numeric_limits<DWORD>::max()) return platform::Result<std::size_t>::failure(ERROR_INVALID_PARAMETER);
  if (const DWORD error = seek(offset); error != ERROR_SUCCESS) return platform::Result<std::size_t>::failure(error);
  written_ = true;
  // A short write without an error is retried from where it stopped; no progress is a failure.
  const auto* bytesLeft = static_cast<const unsigned char*>(buffer);
  std::size_t written = 0;
  while (written < bytes) {
    DWORD done = 0;
    if (!calls_.writeFile(handle_, bytesLeft + written, static_cast<DWORD>(bytes - written), &done)) {
      return platform::Result<std::size_t>::failure(GetLastError());
    }
    if (done == 0) return platform::Result<std::size_t>::failure(ERROR_WRITE_FAULT);
    written += done;
  }
  return platform::Result<std::size_t>::success(written);
}

platform::Status WinBlockHandle::flush() { return calls_.flushFileBuffers(handle_) ? ERROR_SUCCESS : GetLastError(); }

platform::Status WinBlockHandle::close() {
  if (handle_ == INVALID_HANDLE_VALUE || handle_ == nullptr) return ERROR_INVALID_HANDLE;
  // A disk that was written may hold a new partition table: the system is asked to read it now
  // rather than at the next restart. Its answer changes nothing of the data already stored.
  if (kind_ == HandleKind::Disk && written_) control(IOCTL_DISK_UPDATE_PROPERTIES, nullptr, 0);
  const HANDLE handle = std::exchange(handle_, INVALID_HANDLE_VALUE);
  return calls_.closeHandle(handle) ? ERROR_SUCCESS : GetLastError();
}

}  // namespace win32
