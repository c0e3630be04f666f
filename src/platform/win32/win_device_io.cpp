// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/win_device_io.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

#include "platform/codec/image_codec.h"
#include "platform/win32/disk_offline.h"
#include "platform/win32/long_path.h"
#include "platform/win32/own_errors.h"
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
    case platform::OpenMode::ReadRescue:
      return {GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_FLAG_NO_BUFFERING | FILE_FLAG_RANDOM_ACCESS};
    case platform::OpenMode::ReadBack:
    case platform::OpenMode::ReadBackDecoded:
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
  Opened opened = openAs(calls_, longPath(name), kind, mode);
  // An image file is read as what it holds: a compressed one decoded, whatever its name.
  if (!opened.ok() || kind != HandleKind::File) return opened;
  if (mode == platform::OpenMode::ReadBackDecoded)
    return codec::openDecodedAs(std::move(opened.value), codec::Format::Zstd);
  if (mode == platform::OpenMode::ReadImage) return codec::openDecoded(std::move(opened.value));
  return opened;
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
  const platform::Result<DeviceIdentity> reached =
      kind == HandleKind::Disk ? diskIdentity(calls_, native) : volumeIdentity(calls_, native, volumeName);
  if (probe) {
    // The name stands for what it reaches now, or for nothing a job may open.
    const std::lock_guard<std::mutex> guard(mutex_);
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
  // The same as listed, as far as anything tells: where nothing does, the name is not trusted.
  platform::ErrorCode refused = listed->ambiguous ? kErrorUnitUnknown : platform::kSuccess;
  // A device that must never be written is refused when it is opened to be, before any lock.
  if (refused == platform::kSuccess && mode == platform::OpenMode::ReadWriteShared) {
    if (kind == HandleKind::Volume) {
      refused = volumeRefusal(calls_, native);
    } else if (const platform::Result<std::uint32_t> number = openedDiskNumber(calls_, native); number.ok()) {
      refused = diskRefusal(calls_, number.value);
    }
  }
  if (refused != platform::kSuccess) {
    static_cast<void>(opened.value->close());
    return Opened::failure(refused);
  }
  return opened;
}

platform::Result<platform::BlockHandlePtr> WinDeviceIo::createNew(const std::string& path) {
  using Opened = platform::Result<platform::BlockHandlePtr>;
  if (isDeviceName(path)) return Opened::failure(ERROR_INVALID_NAME);
  // CREATE_NEW fails on a name that exists; with the reparse point opened as itself, a link of
  // that name counts as existing even where it leads nowhere, and is never followed.
  const HANDLE handle = calls_.createFile(longPath(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                          CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    const bool exists = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
    return Opened::failure(exists ? platform::kErrorFileExists : error);
  }
  return Opened::success(std::make_unique<WinBlockHandle>(calls_, handle, HandleKind::File));
}

platform::Status WinDeviceIo::replaceFile(const std::string& path, const std::string& contents) {
  // A new name each time one is left over from a run that ended before its rename.
  std::string temporary;
  platform::Result<platform::BlockHandlePtr> created =
      platform::Result<platform::BlockHandlePtr>::failure(platform::kErrorFileExists);
  for (int attempt = 0; attempt < 100 && !created.ok() && created.error == platform::kErrorFileExists; ++attempt) {
    temporary = path + ".new" + (attempt == 0 ? std::string() : std::to_string(attempt));
    created = createNew(temporary);
  }
  if (!created.ok()) return created.error;
  platform::BlockHandle& file = *created.value;
  const platform::Result<std::size_t> wrote = file.writeAt(0, contents.data(), contents.size());
  platform::Status status = wrote.ok() ? platform::Status{} : platform::Status{wrote.error};
  if (status.ok() && wrote.value != contents.size()) status = platform::ErrorCode{ERROR_WRITE_FAULT};
  if (status.ok()) status = file.flush();
  const platform::Status closed = file.close();
  if (status.ok()) status = closed;
  if (status.ok() && !MoveFileExW(longPath(temporary).c_str(), longPath(path).c_str(),
                                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    status = GetLastError();
  }
  if (!status.ok()) DeleteFileW(longPath(temporary).c_str());  // only the name this call created
  return status;
}

platform::Result<platform::BlockHandlePtr> WinDeviceIo::createImage(const std::string& path,
                                                                    platform::ImageStorage storage) {
  using Opened = platform::Result<platform::BlockHandlePtr>;
  if (storage == platform::ImageStorage::Zstd) return Opened::failure(platform::kErrorCompressionUnavailable);
  Opened created = createNew(path);
  if (!created.ok() || storage != platform::ImageStorage::SparseRaw) return created;
  auto* file = static_cast<WinBlockHandle*>(created.value.get());
  // Without sparse files (FAT) a skipped range would be filled with zeros all the same, at once:
  // such a file is written plain.
  DWORD returned = 0;
  if (calls_.deviceIoControl(file->native(), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned)) {
    file->skipZeroBlocks();
  }
  return created;
}

namespace {

// A plain file opened as itself (a link is not followed), or an invalid handle with the reason.
UniqueHandle openPlainFile(const std::wstring& path, DWORD& error) {
  UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file.valid()) {
    error = GetLastError();
    return file;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const bool plain = GetFileType(file.get()) == FILE_TYPE_DISK && GetFileInformationByHandle(file.get(), &info) &&
                     (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) == 0;
  if (!plain) {
    error = platform::kErrorNotAFile;
    return UniqueHandle();
  }
  return file;
}

}  // namespace

platform::Result<std::string> WinDeviceIo::readSmallFile(const std::string& path, std::size_t limit) {
  using Text = platform::Result<std::string>;
  if (isDeviceName(path)) return Text::failure(platform::kErrorNotAFile);
  DWORD error = ERROR_SUCCESS;
  const UniqueHandle file = openPlainFile(longPath(path), error);
  if (!file.valid()) return Text::failure(error);
  std::string text;
  char buffer[4096];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) return Text::failure(GetLastError());
    if (got == 0) break;
    text.append(buffer, got);
    if (text.size() > limit) return Text::failure(ERROR_FILE_TOO_LARGE);
  }
  return Text::success(std::move(text));
}

std::string WinDeviceIo::identityOf(const std::string& name) {
  if (isDeviceName(name)) return name;
  const UniqueHandle file(CreateFileW(longPath(name).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!file.valid() || !GetFileInformationByHandle(file.get(), &info)) return {};
  return std::to_string(info.dwVolumeSerialNumber) + ":" + std::to_string(info.nFileIndexHigh) + ":" +
         std::to_string(info.nFileIndexLow) + ":" + std::to_string(info.nFileSizeHigh) + ":" +
         std::to_string(info.nFileSizeLow) + ":" + std::to_string(info.ftLastWriteTime.dwHighDateTime) + ":" +
         std::to_string(info.ftLastWriteTime.dwLowDateTime) + ":" + std::to_string(info.dwFileAttributes);
}

bool WinDeviceIo::fileExists(const std::string& path) {
  // The name itself: a link takes it whether or not it leads anywhere.
  const DWORD attributes = GetFileAttributesW(longPath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

int WinDeviceIo::diskNumbers() {
  int numbers = 0;
  for (const ListedDisk& disk : listedDisks(calls_)) numbers = std::max(numbers, static_cast<int>(disk.number) + 1);
  // Where the system lists no disk interface at all, the numbers the port probes by default.
  return numbers > 0 ? numbers : platform::DeviceIo::diskNumbers();
}

std::string WinDeviceIo::systemMessage(platform::ErrorCode code) {
  if (std::string own = codec::codecMessage(code); !own.empty()) return own;
  if (std::string own = ownWindowsMessage(code); !own.empty()) return own;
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
