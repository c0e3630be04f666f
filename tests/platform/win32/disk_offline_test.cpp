// SPDX-License-Identifier: GPL-3.0-or-later
// Taking a restore's target offline, on stand-ins for the volume enumeration, the extents and
// the lock calls: Wine has neither disks nor volume locks.
#include "platform/win32/disk_offline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/win32/volume_extents.h"
#include "platform/win32/win_block_handle.h"
#include "platform/win32/win_device_io.h"

namespace wintest {
namespace {

struct FakeVolume {
  std::wstring device;         // "\\?\Volume{n}"
  std::vector<DWORD> extents;  // one disk number per extent
  int lockRefusals = 0;        // the next locks refused; -1: every one
  bool writeOpenRefused = false;
};

// The calls as a Windows machine with these volumes answers them. Handles are numbers; every
// call that changes something is logged as "<call> <device>".
class FakeKernel : public win32::KernelCalls {
 public:
  std::vector<FakeVolume> volumes;
  std::wstring windowsFolder = L"C:\\Windows";
  std::map<std::wstring, std::wstring> mountPointVolume;       // "C:\" -> its volume's "\\?\Volume{n}\"
  std::map<std::wstring, std::wstring> globalRootVolume;       // "\Device\HarddiskVolume1" -> device
  std::map<std::wstring, std::vector<std::wstring>> registry;  // value name -> its strings
  std::vector<std::string> log;
  std::set<std::uintptr_t> open;
  int sleeps = 0;
  int extentAsks = 0;

  HANDLE createFile(const wchar_t* name, DWORD access, DWORD, DWORD, DWORD) override {
    std::wstring device = name;
    const std::wstring globalRoot = L"\\\\?\\GLOBALROOT";
    if (device.rfind(globalRoot, 0) == 0) {
      const auto it = globalRootVolume.find(device.substr(globalRoot.size()));
      device = it == globalRootVolume.end() ? L"" : it->second;
    }
    std::uintptr_t id = 0;
    if (device.rfind(L"\\\\.\\PhysicalDrive", 0) == 0) {
      id = 1000;
    } else {
      const auto found =
          std::find_if(volumes.begin(), volumes.end(), [&](const FakeVolume& v) { return v.device == device; });
      if (found == volumes.end()) return fail<HANDLE>(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
      if ((access & GENERIC_WRITE) != 0 && found->writeOpenRefused) {
        return fail<HANDLE>(ERROR_SHARING_VIOLATION, INVALID_HANDLE_VALUE);
      }
      id = static_cast<std::uintptr_t>(found - volumes.begin()) + 1;
    }
    // Each open is a handle of its own: the volume's index in the low bits.
    const std::uintptr_t handle = id + 0x10000 * static_cast<std::uintptr_t>(++opens_);
    open.insert(handle);
    if ((access & GENERIC_WRITE) != 0) log.push_back("open-write " + nameOf(handle));
    return reinterpret_cast<HANDLE>(handle);
  }

  BOOL closeHandle(HANDLE handle) override {
    const auto id = reinterpret_cast<std::uintptr_t>(handle);
    if (open.erase(id) == 0) return fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
    locked_.erase(id);
    return TRUE;
  }

  BOOL deviceIoControl(HANDLE handle, DWORD code, void*, DWORD, void* out, DWORD outBytes, DWORD* returned) override {
    const auto id = reinterpret_cast<std::uintptr_t>(handle);
    if (open.count(id) == 0) return fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
    *returned = 0;
    if (code == IOCTL_DISK_UPDATE_PROPERTIES) {
      log.push_back("update-properties " + nameOf(id));
      return TRUE;
    }
    if (id % 0x10000 == 1000) return fail<BOOL>(ERROR_INVALID_FUNCTION, FALSE);
    FakeVolume& volume = volumes[id % 0x10000 - 1];
    switch (code) {
      case IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS: {
        ++extentAsks;
        auto* answer = static_cast<VOLUME_DISK_EXTENTS*>(out);
        answer->NumberOfDiskExtents = static_cast<DWORD>(volume.extents.size());
        const std::size_t room = (outBytes - offsetof(VOLUME_DISK_EXTENTS, Extents)) / sizeof(DISK_EXTENT);
        if (room < volume.extents.size()) return fail<BOOL>(ERROR_MORE_DATA, FALSE);
        for (std::size_t i = 0; i < volume.extents.size(); ++i) {
          answer->Extents[i] = DISK_EXTENT{};
          answer->Extents[i].DiskNumber = volume.extents[i];
        }
        *returned = static_cast<DWORD>(offsetof(VOLUME_DISK_EXTENTS, Extents) + room * sizeof(DISK_EXTENT));
        return TRUE;
      }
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

  BOOL setFilePointerEx(HANDLE, LARGE_INTEGER) override { return TRUE; }
  BOOL writeFile(HANDLE handle, const void*, DWORD bytes, DWORD* done) override {
    log.push_back("write " + nameOf(reinterpret_cast<std::uintptr_t>(handle)));
    *done = bytes;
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

  [[nodiscard]] bool isLocked(std::size_t volume) const {
    return std::any_of(locked_.begin(), locked_.end(), [&](std::uintptr_t id) { return id % 0x10000 == volume + 1; });
  }
  [[nodiscard]] bool findOpen() const { return findOpen_; }
  [[nodiscard]] int count(const std::string& prefix) const {
    return static_cast<int>(
        std::count_if(log.begin(), log.end(), [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
  }

 private:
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
  bool nextName(wchar_t* name, DWORD characters) {
    if (next_ >= volumes.size()) return false;
    return copyOut(volumes[next_++].device + L"\\", name, characters);
  }
  std::string nameOf(std::uintptr_t id) const {
    const std::uintptr_t index = id % 0x10000;
    return index == 1000 ? "disk" : "V" + std::to_string(index);
  }

  std::size_t next_ = 0;
  int opens_ = 0;
  bool findOpen_ = false;
  std::set<std::uintptr_t> locked_;
};

// A machine whose Windows is on disk 0 (C:, V1), with two volumes on disk 1 (V2, V3).
class DiskOffline : public ::testing::Test {
 protected:
  void SetUp() override {
    kernel.volumes = {{L"\\\\?\\Volume{1}", {0}}, {L"\\\\?\\Volume{2}", {1}}, {L"\\\\?\\Volume{3}", {1}}};
    kernel.mountPointVolume[L"C:\\"] = L"\\\\?\\Volume{1}\\";
  }
  void expectEverythingClosed() const {
    EXPECT_TRUE(kernel.open.empty()) << kernel.open.size() << " handles left open";
    EXPECT_FALSE(kernel.findOpen());
  }

  FakeKernel kernel;
};

TEST_F(DiskOffline, EveryVolumeOfTheDiskIsLockedBeforeAnyIsDismounted) {
  auto held = win32::takeDiskOffline(kernel, 1);
  ASSERT_TRUE(held.ok()) << held.error;
  EXPECT_EQ(held.value.size(), 2u);
  EXPECT_EQ(kernel.log, (std::vector<std::string>{"open-write V2", "open-write V3", "lock V2", "lock V3", "dismount V2",
                                                  "dismount V3"}));
  EXPECT_TRUE(kernel.isLocked(1));
  EXPECT_TRUE(kernel.isLocked(2));
  EXPECT_FALSE(kernel.isLocked(0));
  // The handles keep the locks; closing them lets the volumes go.
  held.value.clear();
  EXPECT_FALSE(kernel.isLocked(1));
  expectEverythingClosed();
}

TEST_F(DiskOffline, OneVolumeThatCannotBeLockedRefusesTheDiskAndTakesNothingOffline) {
  kernel.volumes[2].lockRefusals = -1;
  auto held = win32::takeDiskOffline(kernel, 1);
  EXPECT_EQ(held.error, platform::kErrorVolumeInUse);
  EXPECT_TRUE(held.value.empty());
  EXPECT_EQ(kernel.count("dismount"), 0);
  EXPECT_EQ(kernel.count("write"), 0);
  // The lock was asked again for a while before it counted as refused.
  EXPECT_EQ(kernel.count("lock V3"), win32::kLockAttempts);
  EXPECT_EQ(kernel.sleeps, win32::kLockAttempts - 1);
  EXPECT_FALSE(kernel.isLocked(1)) << "the lock already taken is given back";
  expectEverythingClosed();

  // A volume that cannot even be opened for writing is refused the same way.
  kernel = FakeKernel{};
  SetUp();
  kernel.volumes[1].writeOpenRefused = true;
  held = win32::takeDiskOffline(kernel, 1);
  EXPECT_EQ(held.error, platform::kErrorVolumeInUse);
  EXPECT_EQ(kernel.count("lock"), 0);
  expectEverythingClosed();
}

TEST_F(DiskOffline, ALockHeldForAMomentByAnotherProgramIsWaitedFor) {
  kernel.volumes[1].lockRefusals = 3;
  auto held = win32::takeDiskOffline(kernel, 1);
  ASSERT_TRUE(held.ok()) << held.error;
  EXPECT_EQ(kernel.count("lock V2"), 4);
  EXPECT_EQ(kernel.count("dismount"), 2);
}

TEST_F(DiskOffline, AVolumeOfThreeExtentsIsFoundOnEachOfItsDisks) {
  // A spanned volume over disks 3, 1 and 4: the answer's buffer must grow to see past the first.
  kernel.volumes.push_back({L"\\\\?\\Volume{4}", {3, 1, 4}});
  kernel.volumes.push_back({L"\\\\?\\Volume{5}", {5}});
  const struct {
    DWORD disk;
    std::vector<std::string> locked;
  } cases[] = {
      {3, {"lock V4"}}, {1, {"lock V2", "lock V3", "lock V4"}}, {4, {"lock V4"}}, {5, {"lock V5"}}, {6, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.disk);
    kernel.log.clear();
    auto held = win32::takeDiskOffline(kernel, c.disk);
    ASSERT_TRUE(held.ok()) << held.error;
    std::vector<std::string> locks;
    for (const std::string& line : kernel.log) {
      if (line.rfind("lock", 0) == 0) locks.push_back(line);
    }
    EXPECT_EQ(locks, c.locked);
    EXPECT_EQ(held.value.size(), c.locked.size());
    held.value.clear();
    expectEverythingClosed();
  }

  std::vector<DWORD> disks;
  HANDLE volume = kernel.createFile(L"\\\\?\\Volume{4}", 0, 0, OPEN_EXISTING, 0);
  kernel.extentAsks = 0;
  auto answer = win32::volumeDisks(kernel, volume);
  kernel.closeHandle(volume);
  ASSERT_TRUE(answer.ok());
  EXPECT_EQ(answer.value, (std::vector<DWORD>{3, 1, 4}));
  EXPECT_EQ(kernel.extentAsks, 2) << "asked once too small, once with room for all";
}

TEST_F(DiskOffline, TheDisksOfTheRunningSystemAreRefusedOutright) {
  // Windows on disk 0; the machine starts from an EFI partition on disk 2 (no letter); a paging
  // file on D:, on disk 3.
  kernel.volumes.push_back({L"\\\\?\\Volume{4}", {2}});
  kernel.volumes.push_back({L"\\\\?\\Volume{5}", {3}});
  kernel.globalRootVolume[L"\\Device\\HarddiskVolume4"] = L"\\\\?\\Volume{4}";
  kernel.registry[L"SystemPartition"] = {L"\\Device\\HarddiskVolume4"};
  kernel.registry[L"ExistingPageFiles"] = {L"\\??\\D:\\pagefile.sys"};
  kernel.mountPointVolume[L"D:\\"] = L"\\\\?\\Volume{5}\\";
  for (const DWORD disk : {0u, 2u, 3u}) {
    SCOPED_TRACE(disk);
    kernel.log.clear();
    auto held = win32::takeDiskOffline(kernel, disk);
    EXPECT_EQ(held.error, platform::kErrorSystemDisk);
    EXPECT_TRUE(kernel.log.empty()) << "nothing opened for writing, locked or dismounted";
    expectEverythingClosed();
  }
  EXPECT_TRUE(win32::takeDiskOffline(kernel, 1).ok());

  // The refusal reads as a sentence of its own, not as a system code.
  win32::WinDeviceIo io(kernel);
  EXPECT_EQ(io.takeDiskOffline(0).error, platform::kErrorSystemDisk);
  EXPECT_NE(io.systemMessage(platform::kErrorSystemDisk).find("running system"), std::string::npos);
  EXPECT_NE(io.systemMessage(platform::kErrorVolumeInUse).find("Nothing was written"), std::string::npos);
}

TEST_F(DiskOffline, NoDiskIsOfferedWhenTheWindowsFolderCannotBePlaced) {
  kernel.mountPointVolume.clear();
  auto held = win32::takeDiskOffline(kernel, 1);
  EXPECT_FALSE(held.ok());
  EXPECT_TRUE(kernel.log.empty());
  expectEverythingClosed();
}

TEST_F(DiskOffline, AVolumeTargetIsWrittenOnlyWhenItEndsLocked) {
  win32::WinDeviceIo io(kernel);
  const struct {
    int refusals;
    platform::ErrorCode result;
    int locks;
  } cases[] = {
      {0, platform::kSuccess, 1},
      // Refused while mounted, granted once the file system is off.
      {win32::kLockAttempts, platform::kSuccess, win32::kLockAttempts + 1},
      {-1, platform::kErrorVolumeInUse, 2 * win32::kLockAttempts},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refusals);
    kernel.log.clear();
    kernel.volumes[1].lockRefusals = c.refusals;
    HANDLE handle = kernel.createFile(L"\\\\?\\Volume{2}", GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING, 0);
    win32::WinBlockHandle volume(kernel, handle, win32::HandleKind::Volume);
    EXPECT_EQ(io.takeVolumeOffline(volume), c.result);
    EXPECT_EQ(kernel.count("lock"), c.locks);
    EXPECT_EQ(kernel.count("dismount"), 1);
    EXPECT_EQ(kernel.isLocked(1), c.result == platform::kSuccess);
  }
}

TEST_F(DiskOffline, AWrittenDiskHasItsPartitionTableReadAgainAtTheClose) {
  win32::WinDeviceIo io(kernel);
  for (const bool write : {true, false}) {
    SCOPED_TRACE(write);
    kernel.log.clear();
    auto disk = io.open("\\\\.\\PhysicalDrive1", platform::OpenMode::ReadWriteShared);
    ASSERT_TRUE(disk.ok());
    const std::vector<unsigned char> sector(512, 0x55);
    if (write) {
      ASSERT_TRUE(disk.value->writeAt(0, sector.data(), sector.size()).ok());
    }
    EXPECT_EQ(disk.value->close(), platform::kSuccess);
    const std::vector<std::string> expected =
        write ? std::vector<std::string>{"open-write disk", "write disk", "update-properties disk"}
              : std::vector<std::string>{"open-write disk"};
    EXPECT_EQ(kernel.log, expected);
  }
  expectEverythingClosed();
}

}  // namespace
}  // namespace wintest
