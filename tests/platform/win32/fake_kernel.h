// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The kernel calls as a Windows machine with these volumes, disks and files answers them: Wine
// has neither raw disks nor volume locks. Handles are numbers; every call that changes or reads a
// device is logged as "<call> <device>" ("V2" for the second volume, "disk" for any disk), so a
// test reads the order of what reached the system. The calls may come from several threads at
// once (a handle's streams): each takes the kernel's lock.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/win32/kernel_calls.h"

namespace wintest {

struct FakeVolume {
  std::wstring device;         // "\\?\Volume{n}"
  std::vector<DWORD> extents;  // one disk number per extent; none: a RAM disk (answers with an error)
  int lockRefusals = 0;        // the next locks refused; -1: every one
  bool writeOpenRefused = false;
  std::uint64_t length = 64 << 20;
  std::uint64_t offset = 1 << 20;  // where each of its extents starts on its disk
  DWORD readError = 0;             // its reads fail so (BitLocker's code for a locked volume); else read 0x3C
};

struct FakeDisk {
  GUID guid{};                    // all zeros: the system gives none (before Windows 10)
  std::string vendor = "Vendor";  // the descriptor's vendor, product and serial number
  std::string product = "Stick";
  std::string serial;
  bool removable = true;  // the descriptor's removable-media flag
  STORAGE_BUS_TYPE bus = BusTypeUsb;
  bool hasInterface = true;                                               // listed among the disk interfaces
  std::wstring instance = L"USBSTOR\\DISK&VEN_VENDOR&PROD_STICK\\7&1&0";  // its device's PnP instance
  std::uint64_t arrival = 0x01DB000000000000;  // when it last arrived (a FILETIME); 0: not recorded
  long mediaChanges = -1;                      // the media change count; -1: the disk does not answer
  DWORD sectorSize = 512;
  bool poolMember = false;          // holds a Storage Spaces partition
  std::vector<std::wstring> hosts;  // an attached virtual disk: the volumes its files are on
  std::uint64_t length = 0;         // whole sectors
  std::map<std::uint64_t, std::vector<unsigned char>> sectors;  // what was written, by 512-byte sector
  std::uint64_t failWriteAt = UINT64_MAX;                       // a write over this byte fails (CRC)
  DWORD writeMilliseconds = 0;                                  // each write takes this long
  bool writesStall = false;                   // a dead card: a write never ends unless it is cancelled
  std::uint64_t readsStallFrom = UINT64_MAX;  // a read that reaches this byte never ends unless cancelled
};

struct FakeWrite {
  std::uint64_t offset;
  std::size_t bytes;
};

class FakeKernel : public win32::KernelCalls {
 public:
  std::vector<FakeVolume> volumes;
  std::map<DWORD, FakeDisk> disks;                           // by number
  std::map<std::wstring, std::vector<unsigned char>> files;  // by the path the system is given
  std::wstring windowsFolder = L"C:\\Windows";
  std::map<std::wstring, std::wstring> mountPointVolume;       // "C:\" -> its volume's "\\?\Volume{n}\"
  std::map<std::wstring, std::wstring> globalRootVolume;       // "\Device\HarddiskVolume1" -> device
  std::map<std::wstring, std::vector<std::wstring>> registry;  // value name -> its strings
  std::vector<std::string> log;
  std::vector<FakeWrite> diskWrites;  // every write that reached a disk, in order
  std::vector<FakeWrite> diskReads;   // every read a disk served, in order
  std::vector<FakeWrite> fileWrites;  // every write that reached a file, in order
  std::set<std::wstring> sparseFiles;
  bool sparseRefused = false;  // the file system has no sparse files (FAT)
  DWORD fileSectorSize = 512;  // the sectors of the volume the files are on
  int cancels = 0;             // transfers in flight that were cancelled
  std::set<std::uintptr_t> open;
  int sleeps = 0;
  int extentAsks = 0;

  HANDLE createFile(const wchar_t* name, DWORD access, DWORD, DWORD disposition, DWORD attributes) override {
    const std::lock_guard guard(mutex_);
    std::wstring device = name;
    const std::wstring globalRoot = L"\\\\?\\GLOBALROOT";
    if (device.rfind(globalRoot, 0) == 0) {
      const auto it = globalRootVolume.find(device.substr(globalRoot.size()));
      device = it == globalRootVolume.end() ? L"" : it->second;
    }
    // "\\.\E:": the volume its mount point names.
    if (device.size() == 6 && device.rfind(L"\\\\.\\", 0) == 0 && device[5] == L':') {
      const auto it = mountPointVolume.find(device.substr(4) + L"\\");
      device = it == mountPointVolume.end() ? L"" : it->second.substr(0, it->second.size() - 1);
    }
    std::uintptr_t id = 0;
    const std::wstring drive = L"\\\\.\\PhysicalDrive";
    const std::wstring interfacePath = L"\\\\?\\disk#";
    if (device.rfind(drive, 0) == 0 || device.rfind(interfacePath, 0) == 0) {
      const std::size_t digits = device.rfind(drive, 0) == 0 ? drive.size() : interfacePath.size();
      const DWORD number = static_cast<DWORD>(std::stoul(device.substr(digits)));
      if (disks.count(number) == 0) return fail<HANDLE>(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
      id = kDiskBase + number;
    } else if (disposition == CREATE_NEW && files.count(device) != 0) {
      return fail<HANDLE>(ERROR_FILE_EXISTS, INVALID_HANDLE_VALUE);
    } else if (disposition == CREATE_NEW || files.count(device) != 0) {
      files[device];
      const auto known = std::find(fileNames_.begin(), fileNames_.end(), device);
      if (known == fileNames_.end()) fileNames_.push_back(device);
      id = kFileBase + static_cast<std::uintptr_t>(
                           std::distance(fileNames_.begin(), std::find(fileNames_.begin(), fileNames_.end(), device)));
    } else {
      const auto found =
          std::find_if(volumes.begin(), volumes.end(), [&](const FakeVolume& v) { return v.device == device; });
      if (found == volumes.end()) return fail<HANDLE>(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
      if ((access & GENERIC_WRITE) != 0 && found->writeOpenRefused) {
        return fail<HANDLE>(ERROR_SHARING_VIOLATION, INVALID_HANDLE_VALUE);
      }
      id = static_cast<std::uintptr_t>(found - volumes.begin()) + 1;
    }
    // Each open is a handle of its own: what it opened in the low bits.
    const std::uintptr_t handle = id + 0x10000 * static_cast<std::uintptr_t>(++opens_);
    open.insert(handle);
    if ((attributes & FILE_FLAG_NO_BUFFERING) != 0) unbuffered_.insert(handle);
    if ((access & GENERIC_WRITE) != 0) log.push_back("open-write " + nameOf(handle));
    return reinterpret_cast<HANDLE>(handle);
  }

  BOOL closeHandle(HANDLE handle) override {
    const std::lock_guard guard(mutex_);
    const auto id = reinterpret_cast<std::uintptr_t>(handle);
    if (open.erase(id) == 0) return fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
    if (locked_.erase(id) != 0) log.push_back("unlock " + nameOf(id));
    positions_.erase(id);
    unbuffered_.erase(id);
    return TRUE;
  }

  BOOL deviceIoControl(HANDLE handle, DWORD code, void* in, DWORD, void* out, DWORD outBytes,
                       DWORD* returned) override {
    const std::lock_guard guard(mutex_);
    const auto id = reinterpret_cast<std::uintptr_t>(handle);
    if (open.count(id) == 0) return fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
    *returned = 0;
    if (isDisk(id)) return diskControl(id, code, in, out, outBytes, returned);
    if (isFile(id)) {
      if (code != FSCTL_SET_SPARSE || sparseRefused) return fail<BOOL>(ERROR_INVALID_FUNCTION, FALSE);
      log.push_back("set-sparse file");
      sparseFiles.insert(fileNameOf(id));
      return TRUE;
    }
    FakeVolume& volume = volumes[id % 0x10000 - 1];
    switch (code) {
      case IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS: {
        ++extentAsks;
        if (volume.extents.empty()) return fail<BOOL>(ERROR_INVALID_FUNCTION, FALSE);
        auto* answer = static_cast<VOLUME_DISK_EXTENTS*>(out);
        answer->NumberOfDiskExtents = static_cast<DWORD>(volume.extents.size());
        const std::size_t room = (outBytes - offsetof(VOLUME_DISK_EXTENTS, Extents)) / sizeof(DISK_EXTENT);
        if (room < volume.extents.size()) return fail<BOOL>(ERROR_MORE_DATA, FALSE);
        for (std::size_t i = 0; i < volume.extents.size(); ++i) {
          answer->Extents[i] = DISK_EXTENT{};
          answer->Extents[i].DiskNumber = volume.extents[i];
          answer->Extents[i].StartingOffset.QuadPart = static_cast<LONGLONG>(volume.offset);
        }
        *returned = static_cast<DWORD>(offsetof(VOLUME_DISK_EXTENTS, Extents) + room * sizeof(DISK_EXTENT));
        return TRUE;
      }
      case IOCTL_DISK_GET_LENGTH_INFO:
        static_cast<GET_LENGTH_INFORMATION*>(out)->Length.QuadPart = static_cast<LONGLONG>(volume.length);
        return TRUE;
      case IOCTL_DISK_GET_DRIVE_GEOMETRY:
        *static_cast<DISK_GEOMETRY*>(out) = DISK_GEOMETRY{};
        static_cast<DISK_GEOMETRY*>(out)->BytesPerSector = 512;
        return TRUE;
      case FSCTL_LOCK_VOLUME:
        log.push_back("lock " + nameOf(id));
        if (volume.lockRefusals != 0) {
          if (volume.lockRefusals > 0) --volume.lockRefusals;
          return fail<BOOL>(ERROR_ACCESS_DENIED, FALSE);
        }
        locked_.insert(id);
        return TRUE;
      case FSCTL_DISMOUNT_VOLUME:
        log.push_back("dismount " + nameOf(id));
        return TRUE;
      default:
        return fail<BOOL>(ERROR_INVALID_FUNCTION, FALSE);
    }
  }

  BOOL setFilePointerEx(HANDLE handle, LARGE_INTEGER to) override {
    const std::lock_guard guard(mutex_);
    positions_[reinterpret_cast<std::uintptr_t>(handle)] = static_cast<std::uint64_t>(to.QuadPart);
    return TRUE;
  }
  BOOL readFile(HANDLE handle, void* buffer, DWORD bytes, DWORD* done) override {
    if (!stallAtPosition(handle, bytes, false)) {
      *done = 0;
      return fail<BOOL>(ERROR_OPERATION_ABORTED, FALSE);
    }
    const std::lock_guard guard(mutex_);
    return readHere(handle, buffer, bytes, done);
  }
  BOOL readHere(HANDLE handle, void* buffer, DWORD bytes, DWORD* done) {
    const auto id = reinterpret_cast<std::uintptr_t>(handle);
    if (open.count(id) == 0) return fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
    const std::uint64_t at = positions_[id];
    auto* out = static_cast<unsigned char*>(buffer);
    *done = 0;
    if (isFile(id)) {
      // Past the system's cache a file moves in whole sectors of its volume, its end included.
      if (unbuffered_.count(id) != 0 && (at % fileSectorSize != 0 || bytes % fileSectorSize != 0)) {
        log.push_back("unaligned-read file");
        return fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
      }
      const std::vector<unsigned char>& file = fileOf(id);
      if (at < file.size()) *done = static_cast<DWORD>(std::min<std::uint64_t>(bytes, file.size() - at));
      std::memcpy(out, file.data() + at, *done);
    } else if (isDisk(id)) {
      log.push_back("read " + nameOf(id));
      FakeDisk& disk = diskOf(id);
      if (at % disk.sectorSize != 0 || bytes % disk.sectorSize != 0 || at + bytes > disk.length)
        return fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
      diskReads.push_back({at, bytes});
      for (DWORD i = 0; i < bytes; i += 512) {
        const auto sector = disk.sectors.find((at + i) / 512);
        if (sector == disk.sectors.end()) {
          std::memset(out + i, 0xA5, 512);  // what was there before
        } else {
          std::memcpy(out + i, sector->second.data(), 512);
        }
      }
      *done = bytes;
    } else {
      const FakeVolume& volume = volumes[id % 0x10000 - 1];
      if (volume.readError != 0) return fail<BOOL>(volume.readError, FALSE);
      if (at % 512 != 0 || bytes % 512 != 0 || at + bytes > volume.length) {
        return fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
      }
      std::memset(out, 0x3C, bytes);
      *done = bytes;
    }
    positions_[id] = at + *done;
    return TRUE;
  }
  BOOL writeFile(HANDLE handle, const void* buffer, DWORD bytes, DWORD* done) override {
    if (!stallAtPosition(handle, bytes, true)) {
      *done = 0;
      return fail<BOOL>(ERROR_OPERATION_ABORTED, FALSE);
    }
    pauseBeforeWrite(handle);
    const std::lock_guard guard(mutex_);
    return writeHere(handle, buffer, bytes, done);
  }
  BOOL writeHere(HANDLE handle, const void* buffer, DWORD bytes, DWORD* done) {
    const auto id = reinterpret_cast<std::uintptr_t>(handle);
    log.push_back("write " + nameOf(id));
    *done = bytes;
    const std::uint64_t at = positions_[id];
    if (isFile(id)) {
      // Stored as written: the file grows to hold it, what lies between reads as zeros.
      std::vector<unsigned char>& file = fileOf(id);
      if (file.size() < at + bytes) file.resize(at + bytes, 0);
      std::memcpy(file.data() + at, buffer, bytes);
      fileWrites.push_back({at, bytes});
      positions_[id] = at + bytes;
      return TRUE;
    }
    if (!isDisk(id)) return TRUE;
    FakeDisk& disk = diskOf(id);
    if (at % disk.sectorSize != 0 || bytes % disk.sectorSize != 0 || at + bytes > disk.length)
      return fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    if (at <= disk.failWriteAt && disk.failWriteAt < at + bytes) return fail<BOOL>(ERROR_CRC, FALSE);
    diskWrites.push_back({at, bytes});
    const auto* in = static_cast<const unsigned char*>(buffer);
    for (DWORD i = 0; i < bytes; i += 512) disk.sectors[(at + i) / 512].assign(in + i, in + i + 512);
    positions_[id] = at + bytes;
    return TRUE;
  }
  // The positioned calls are the others on a position of their own: the handle's file pointer
  // does not move.
  BOOL readFileAt(HANDLE handle, void* buffer, DWORD bytes, std::uint64_t offset, DWORD* done) override {
    if (!stallUnlessCancelled(handle, offset, bytes, false)) {
      *done = 0;
      return fail<BOOL>(ERROR_OPERATION_ABORTED, FALSE);
    }
    const std::lock_guard guard(mutex_);
    const auto id = reinterpret_cast<std::uintptr_t>(handle);
    if (isFile(id) && open.count(id) != 0 && offset >= fileOf(id).size()) {
      *done = 0;
      return fail<BOOL>(ERROR_HANDLE_EOF, FALSE);
    }
    return atPosition(handle, offset, [&]() { return readHere(handle, buffer, bytes, done); });
  }
  BOOL writeFileAt(HANDLE handle, const void* buffer, DWORD bytes, std::uint64_t offset, DWORD* done) override {
    if (!stallUnlessCancelled(handle, offset, bytes, true)) {
      *done = 0;
      return fail<BOOL>(ERROR_OPERATION_ABORTED, FALSE);
    }
    const std::lock_guard guard(mutex_);
    return atPosition(handle, offset, [&]() { return writeHere(handle, buffer, bytes, done); });
  }
  BOOL setEndOfFile(HANDLE handle) override {
    const std::lock_guard guard(mutex_);
    const auto id = reinterpret_cast<std::uintptr_t>(handle);
    if (!isFile(id) || open.count(id) == 0) return fail<BOOL>(ERROR_INVALID_FUNCTION, FALSE);
    log.push_back("set-end file");
    fileOf(id).resize(positions_[id], 0);
    return TRUE;
  }
  BOOL flushFileBuffers(HANDLE handle) override {
    const std::lock_guard guard(mutex_);
    log.push_back("flush " + nameOf(reinterpret_cast<std::uintptr_t>(handle)));
    return TRUE;
  }
  BOOL getFileSizeEx(HANDLE handle, LARGE_INTEGER* size) override {
    const std::lock_guard guard(mutex_);
    const auto id = reinterpret_cast<std::uintptr_t>(handle);
    if (!isFile(id)) return fail<BOOL>(ERROR_INVALID_FUNCTION, FALSE);
    size->QuadPart = static_cast<LONGLONG>(fileOf(id).size());
    return TRUE;
  }

  HANDLE findFirstVolume(wchar_t* name, DWORD characters) override {
    next_ = 0;
    if (!nextName(name, characters)) return fail<HANDLE>(ERROR_NO_MORE_FILES, INVALID_HANDLE_VALUE);
    findOpen_ = true;
    return reinterpret_cast<HANDLE>(std::uintptr_t{0xF00D});
  }
  BOOL findNextVolume(HANDLE, wchar_t* name, DWORD characters) override {
    return nextName(name, characters) ? TRUE : fail<BOOL>(ERROR_NO_MORE_FILES, FALSE);
  }
  BOOL findVolumeClose(HANDLE) override {
    findOpen_ = false;
    return TRUE;
  }
  UINT windowsDirectory(wchar_t* buffer, UINT characters) override {
    return copyOut(windowsFolder, buffer, characters) ? static_cast<UINT>(windowsFolder.size()) : 0;
  }
  BOOL volumePathName(const wchar_t* path, wchar_t* root, DWORD characters) override {
    // Drive roots only: "C:\..." lies on "C:\".
    const std::wstring text = path;
    if (text.size() < 3 || text[1] != L':') return fail<BOOL>(ERROR_INVALID_NAME, FALSE);
    return copyOut(text.substr(0, 3), root, characters) ? TRUE : fail<BOOL>(ERROR_FILENAME_EXCED_RANGE, FALSE);
  }
  BOOL volumeNameForMountPoint(const wchar_t* root, wchar_t* volume, DWORD characters) override {
    const auto it = mountPointVolume.find(root);
    if (it == mountPointVolume.end()) return fail<BOOL>(ERROR_FILE_NOT_FOUND, FALSE);
    return copyOut(it->second, volume, characters) ? TRUE : fail<BOOL>(ERROR_FILENAME_EXCED_RANGE, FALSE);
  }
  std::vector<std::wstring> machineStrings(const wchar_t*, const wchar_t* value) override {
    const auto it = registry.find(value);
    return it == registry.end() ? std::vector<std::wstring>{} : it->second;
  }
  void sleep(DWORD) override { ++sleeps; }

  std::vector<win32::DiskInterface> diskInterfaces() override {
    const std::lock_guard guard(mutex_);
    std::vector<win32::DiskInterface> found;
    for (const auto& [number, disk] : disks) {
      if (disk.hasInterface) found.push_back({L"\\\\?\\disk#" + std::to_wstring(number), disk.instance, disk.arrival});
    }
    return found;
  }
  std::vector<std::wstring> virtualDiskHosts(HANDLE handle) override {
    const std::lock_guard guard(mutex_);
    const auto id = reinterpret_cast<std::uintptr_t>(handle);
    return isDisk(id) ? diskOf(id).hosts : std::vector<std::wstring>{};
  }
  // Only a transfer in flight on that thread is cancelled; between transfers there is none.
  BOOL cancelSynchronousIo(HANDLE thread) override {
    const std::lock_guard guard(stalls_.mutex);
    const DWORD target = GetThreadId(thread);
    if (stalls_.stalled.count(target) == 0) return fail<BOOL>(ERROR_NOT_FOUND, FALSE);
    stalls_.cancelled.insert(target);
    stalls_.changed.notify_all();
    return TRUE;
  }

  [[nodiscard]] bool isLocked(std::size_t volume) const {
    return std::any_of(locked_.begin(), locked_.end(), [&](std::uintptr_t id) { return id % 0x10000 == volume + 1; });
  }
  [[nodiscard]] bool findOpen() const { return findOpen_; }
  // What reached the disks so far, while writes may still come.
  [[nodiscard]] std::uint64_t diskBytesWritten() {
    const std::lock_guard guard(mutex_);
    std::uint64_t bytes = 0;
    for (const FakeWrite& write : diskWrites) bytes += write.bytes;
    return bytes;
  }
  [[nodiscard]] int count(const std::string& prefix) const {
    return static_cast<int>(
        std::count_if(log.begin(), log.end(), [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
  }
  // Where the first line with that prefix stands in the log; log.size() when there is none.
  [[nodiscard]] std::size_t first(const std::string& prefix) const {
    return static_cast<std::size_t>(
        std::find_if(log.begin(), log.end(), [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }) -
        log.begin());
  }
  [[nodiscard]] std::size_t last(const std::string& prefix) const {
    for (std::size_t i = log.size(); i > 0; --i) {
      if (log[i - 1].rfind(prefix, 0) == 0) return i - 1;
    }
    return log.size();
  }

 private:
  static constexpr std::uintptr_t kDiskBase = 1000;
  static constexpr std::uintptr_t kFileBase = 2000;

  template <class T>
  static T fail(DWORD code, T value) {
    SetLastError(code);
    return value;
  }
  static bool copyOut(const std::wstring& text, wchar_t* out, std::size_t characters) {
    if (text.size() + 1 > characters) return false;
    std::copy(text.begin(), text.end(), out);
    out[text.size()] = L'\0';
    return true;
  }
  static bool isDisk(std::uintptr_t id) { return id % 0x10000 >= kDiskBase && id % 0x10000 < kFileBase; }
  static bool isFile(std::uintptr_t id) { return id % 0x10000 >= kFileBase; }
  FakeDisk& diskOf(std::uintptr_t id) { return disks[static_cast<DWORD>(id % 0x10000 - kDiskBase)]; }
  const std::wstring& fileNameOf(std::uintptr_t id) const { return fileNames_[id % 0x10000 - kFileBase]; }
  std::vector<unsigned char>& fileOf(std::uintptr_t id) { return files[fileNameOf(id)]; }

  // A slow disk's write takes its time outside the lock: writes of other threads go on meanwhile.
  void pauseBeforeWrite(HANDLE handle) {
    const auto id = reinterpret_cast<std::uintptr_t>(handle);
    DWORD milliseconds = 0;
    {
      const std::lock_guard guard(mutex_);
      if (isDisk(id)) milliseconds = diskOf(id).writeMilliseconds;
    }
    if (milliseconds > 0) Sleep(milliseconds);
  }

  // A slow or dead disk's transfer takes its time outside the lock, other threads' transfers going
  // on meanwhile, until it is done or cancelled: false once cancelled. A transfer that never ends
  // by itself gives up after a minute, so that a test that fails does not hang.
  bool stallUnlessCancelled(HANDLE handle, std::uint64_t offset, DWORD bytes, bool write) {
    const auto id = reinterpret_cast<std::uintptr_t>(handle);
    std::chrono::milliseconds wait{0};
    {
      const std::lock_guard guard(mutex_);
      if (!isDisk(id) || open.count(id) == 0) return true;
      const FakeDisk& disk = diskOf(id);
      const bool stalls = write ? disk.writesStall : offset + bytes > disk.readsStallFrom;
      wait = stalls ? std::chrono::minutes(1) : std::chrono::milliseconds(write ? disk.writeMilliseconds : 0);
    }
    if (wait.count() == 0) return true;
    std::unique_lock lock(stalls_.mutex);
    const DWORD self = GetCurrentThreadId();
    stalls_.stalled.insert(self);
    const bool cancelled =
        stalls_.changed.wait_for(lock, wait, [this, self]() { return stalls_.cancelled.count(self) != 0; });
    stalls_.stalled.erase(self);
    stalls_.cancelled.erase(self);
    if (cancelled) ++cancels;
    return !cancelled;
  }

  // The same for a transfer at the handle's file pointer, where the disk is dead there (a slow
  // one's plain writes pause as pauseBeforeWrite says).
  bool stallAtPosition(HANDLE handle, DWORD bytes, bool write) {
    const auto id = reinterpret_cast<std::uintptr_t>(handle);
    std::uint64_t at = 0;
    {
      const std::lock_guard guard(mutex_);
      if (!isDisk(id) || open.count(id) == 0) return true;
      const FakeDisk& disk = diskOf(id);
      at = positions_[id];
      if (write ? !disk.writesStall : at + bytes <= disk.readsStallFrom) return true;
    }
    return stallUnlessCancelled(handle, at, bytes, write);
  }

  // A call made at offset, the handle's own position kept.
  template <class Call>
  BOOL atPosition(HANDLE handle, std::uint64_t offset, Call call) {
    const auto id = reinterpret_cast<std::uintptr_t>(handle);
    const std::uint64_t kept = positions_[id];
    positions_[id] = offset;
    const BOOL result = call();
    const DWORD error = GetLastError();
    positions_[id] = kept;
    SetLastError(error);
    return result;
  }

  BOOL diskControl(std::uintptr_t id, DWORD code, void* in, void* out, DWORD outBytes, DWORD* returned) {
    const DWORD number = static_cast<DWORD>(id % 0x10000 - kDiskBase);
    FakeDisk& disk = disks[number];
    switch (code) {
      case IOCTL_DISK_UPDATE_PROPERTIES:
        log.push_back("update-properties " + nameOf(id));
        return TRUE;
      case FSCTL_LOCK_VOLUME:
        log.push_back("lock " + nameOf(id));
        locked_.insert(id);
        return TRUE;
      case IOCTL_DISK_GET_LENGTH_INFO:
        static_cast<GET_LENGTH_INFORMATION*>(out)->Length.QuadPart = static_cast<LONGLONG>(disk.length);
        return TRUE;
      case IOCTL_DISK_GET_DRIVE_GEOMETRY: {
        auto* geometry = static_cast<DISK_GEOMETRY*>(out);
        *geometry = DISK_GEOMETRY{};
        geometry->BytesPerSector = disk.sectorSize;
        return TRUE;
      }
      case IOCTL_STORAGE_GET_DEVICE_NUMBER: {
        auto* answer = static_cast<STORAGE_DEVICE_NUMBER*>(out);
        *answer = STORAGE_DEVICE_NUMBER{};
        answer->DeviceNumber = number;
        return TRUE;
      }
      case IOCTL_STORAGE_GET_DEVICE_NUMBER_EX: {
        if (disk.guid == GUID{}) return fail<BOOL>(ERROR_INVALID_FUNCTION, FALSE);
        auto* answer = static_cast<STORAGE_DEVICE_NUMBER_EX*>(out);
        *answer = STORAGE_DEVICE_NUMBER_EX{};
        answer->DeviceNumber = number;
        answer->DeviceGuid = disk.guid;
        return TRUE;
      }
      case IOCTL_STORAGE_QUERY_PROPERTY: {
        const auto* query = static_cast<const STORAGE_PROPERTY_QUERY*>(in);
        if (query->PropertyId != StorageDeviceProperty) return fail<BOOL>(ERROR_INVALID_FUNCTION, FALSE);
        std::memset(out, 0, outBytes);
        auto* descriptor = static_cast<STORAGE_DEVICE_DESCRIPTOR*>(out);
        descriptor->RemovableMedia = disk.removable ? TRUE : FALSE;
        descriptor->BusType = disk.bus;
        DWORD at = sizeof(STORAGE_DEVICE_DESCRIPTOR);
        for (const auto& [field, text] : {std::pair{&descriptor->VendorIdOffset, &disk.vendor},
                                          std::pair{&descriptor->ProductIdOffset, &disk.product},
                                          std::pair{&descriptor->SerialNumberOffset, &disk.serial}}) {
          *field = at;
          std::memcpy(static_cast<char*>(out) + at, text->c_str(), text->size() + 1);
          at += static_cast<DWORD>(text->size() + 1);
        }
        *returned = at;
        descriptor->Size = at;
        return TRUE;
      }
      case IOCTL_STORAGE_CHECK_VERIFY2: {
        if (disk.mediaChanges < 0) return fail<BOOL>(ERROR_INVALID_FUNCTION, FALSE);
        *static_cast<ULONG*>(out) = static_cast<ULONG>(disk.mediaChanges);
        *returned = sizeof(ULONG);
        return TRUE;
      }
      case IOCTL_DISK_GET_DRIVE_LAYOUT_EX: {
        // A GPT disk of one partition: Storage Spaces' own where it is a pool's member, else data.
        const std::size_t needed =
            offsetof(DRIVE_LAYOUT_INFORMATION_EX, PartitionEntry) + sizeof(PARTITION_INFORMATION_EX);
        if (outBytes < needed) return fail<BOOL>(ERROR_INSUFFICIENT_BUFFER, FALSE);
        std::memset(out, 0, outBytes);
        auto* layout = static_cast<DRIVE_LAYOUT_INFORMATION_EX*>(out);
        layout->PartitionStyle = PARTITION_STYLE_GPT;
        layout->PartitionCount = 1;
        layout->PartitionEntry[0].PartitionStyle = PARTITION_STYLE_GPT;
        layout->PartitionEntry[0].Gpt.PartitionType =
            disk.poolMember ? GUID{0xe75caf8f, 0xf680, 0x4cee, {0xaf, 0xa3, 0xb0, 0x01, 0xe5, 0x6e, 0xfc, 0x2d}}
                            : GUID{0xebd0a0a2, 0xb9e5, 0x4433, {0x87, 0xc0, 0x68, 0xb6, 0xb7, 0x26, 0x99, 0xc7}};
        *returned = static_cast<DWORD>(needed);
        return TRUE;
      }
      default:
        return fail<BOOL>(ERROR_INVALID_FUNCTION, FALSE);
    }
  }

  bool nextName(wchar_t* name, DWORD characters) {
    if (next_ >= volumes.size()) return false;
    return copyOut(volumes[next_++].device + L"\\", name, characters);
  }
  std::string nameOf(std::uintptr_t id) const {
    if (isDisk(id)) return "disk";
    if (isFile(id)) return "file";
    return "V" + std::to_string(id % 0x10000);
  }

  std::size_t next_ = 0;
  int opens_ = 0;
  bool findOpen_ = false;
  std::set<std::uintptr_t> locked_;
  std::set<std::uintptr_t> unbuffered_;  // handles opened past the system's cache
  // Threads with a slow transfer in flight, and of them those whose transfer was cancelled. A
  // kernel assigned anew starts with none.
  struct Stalls {
    Stalls() = default;
    Stalls(const Stalls& /*other*/) {}
    Stalls& operator=(const Stalls& /*other*/) { return *this; }
    std::mutex mutex;
    std::condition_variable changed;
    std::set<DWORD> stalled;
    std::set<DWORD> cancelled;
  };
  Stalls stalls_;
  std::map<std::uintptr_t, std::uint64_t> positions_;
  std::vector<std::wstring> fileNames_;  // a file's handles carry its place here
  // A kernel assigned anew (a test's fresh start) keeps a lock of its own.
  struct Lock {
    Lock() = default;
    Lock(const Lock& /*other*/) {}
    Lock& operator=(const Lock& /*other*/) { return *this; }
    void lock() { mutex.lock(); }
    void unlock() { mutex.unlock(); }
    std::recursive_mutex mutex;
  };
  Lock mutex_;
};

}  // namespace wintest
