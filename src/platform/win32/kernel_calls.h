// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The kernel32 and registry calls the device port makes, behind one seam: the real ones by
// default, and tests stand in for disks and volumes that Wine does not have. Each mirrors its
// system call, failures included (FALSE or INVALID_HANDLE_VALUE with the last error set).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/windows_api.h"

namespace win32 {

// A disk the system has now, as its disk interfaces list it: the path the interface opens by, the
// PnP instance of its device, and when that device last arrived (a FILETIME; 0 where the system
// does not record it, before Windows 8). A stick plugged in again arrives anew; a card swapped in
// a reader does not.
struct DiskInterface {
  std::wstring path;
  std::wstring instance;
  std::uint64_t arrival = 0;
};

class KernelCalls {
 public:
  virtual ~KernelCalls() = default;

  virtual HANDLE createFile(const wchar_t* name, DWORD access, DWORD share, DWORD disposition, DWORD attributes) {
    return CreateFileW(name, access, share, nullptr, disposition, attributes, nullptr);
  }
  virtual BOOL closeHandle(HANDLE handle) { return CloseHandle(handle); }
  virtual BOOL deviceIoControl(HANDLE handle, DWORD code, void* in, DWORD inBytes, void* out, DWORD outBytes,
                               DWORD* returned) {
    return DeviceIoControl(handle, code, in, inBytes, out, outBytes, returned, nullptr);
  }
  virtual BOOL setFilePointerEx(HANDLE handle, LARGE_INTEGER distance) {
    return SetFilePointerEx(handle, distance, nullptr, FILE_BEGIN);
  }
  virtual BOOL readFile(HANDLE handle, void* buffer, DWORD bytes, DWORD* done) {
    return ReadFile(handle, buffer, bytes, done, nullptr);
  }
  virtual BOOL writeFile(HANDLE handle, const void* buffer, DWORD bytes, DWORD* done) {
    return WriteFile(handle, buffer, bytes, done, nullptr);
  }
  // Positioned transfers: the offset travels with the call (an OVERLAPPED on a handle opened for
  // synchronous I/O), so threads that move blocks of one handle share no file pointer. A read
  // that starts at or past a file's end fails with ERROR_HANDLE_EOF.
  virtual BOOL readFileAt(HANDLE handle, void* buffer, DWORD bytes, std::uint64_t offset, DWORD* done) {
    OVERLAPPED at = positioned(offset);
    return ReadFile(handle, buffer, bytes, done, &at);
  }
  virtual BOOL writeFileAt(HANDLE handle, const void* buffer, DWORD bytes, std::uint64_t offset, DWORD* done) {
    OVERLAPPED at = positioned(offset);
    return WriteFile(handle, buffer, bytes, done, &at);
  }
  // The file ends at its file pointer.
  virtual BOOL setEndOfFile(HANDLE handle) { return SetEndOfFile(handle); }
  virtual BOOL flushFileBuffers(HANDLE handle) { return FlushFileBuffers(handle); }
  virtual BOOL getFileSizeEx(HANDLE handle, LARGE_INTEGER* size) { return GetFileSizeEx(handle, size); }

  virtual HANDLE findFirstVolume(wchar_t* name, DWORD characters) { return FindFirstVolumeW(name, characters); }
  virtual BOOL findNextVolume(HANDLE find, wchar_t* name, DWORD characters) {
    return FindNextVolumeW(find, name, characters);
  }
  virtual BOOL findVolumeClose(HANDLE find) { return FindVolumeClose(find); }
  virtual UINT windowsDirectory(wchar_t* buffer, UINT characters) { return GetWindowsDirectoryW(buffer, characters); }
  virtual BOOL volumePathName(const wchar_t* path, wchar_t* root, DWORD characters) {
    return GetVolumePathNameW(path, root, characters);
  }
  virtual BOOL volumeNameForMountPoint(const wchar_t* root, wchar_t* volume, DWORD characters) {
    return GetVolumeNameForVolumeMountPointW(root, volume, characters);
  }
  // One string value of HKEY_LOCAL_MACHINE, REG_SZ or REG_MULTI_SZ, each string of it in turn;
  // nothing when the value is missing.
  virtual std::vector<std::wstring> machineStrings(const wchar_t* key, const wchar_t* value);

  // Every disk interface present (GUID_DEVINTERFACE_DISK), whatever its number.
  virtual std::vector<DiskInterface> diskInterfaces();
  // The volumes that hold the files an attached virtual disk (VHD, VHDX) is stored in, as
  // "\\?\Volume{...}\" names; nothing for any other disk.
  virtual std::vector<std::wstring> virtualDiskHosts(HANDLE disk);
  // Marks the synchronous transfer a thread has in flight as cancelled: it ends with
  // ERROR_OPERATION_ABORTED, or completes, soon. FALSE with ERROR_NOT_FOUND when none is.
  virtual BOOL cancelSynchronousIo(HANDLE thread) { return CancelSynchronousIo(thread); }

  virtual void sleep(DWORD milliseconds) { Sleep(milliseconds); }

 private:
  static OVERLAPPED positioned(std::uint64_t offset) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFU);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32U);
    return at;
  }
};

}  // namespace win32
