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

#include "platform/win32/fake_kernel.h"
#include "platform/win32/volume_extents.h"
#include "platform/win32/win_block_handle.h"
#include "platform/win32/win_device_io.h"

namespace wintest {
namespace {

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

// A volume target is dismounted only once it is locked: a dismount without the lock would pull
// the file system from under the programs that use it.
TEST_F(DiskOffline, AVolumeTargetIsDismountedOnlyOnceLocked) {
  win32::WinDeviceIo io(kernel);
  const struct {
    int refusals;
    platform::ErrorCode result;
    int locks;
    int dismounts;
  } cases[] = {
      {0, platform::kSuccess, 1, 1},
      // Held by another program for a moment: waited for.
      {win32::kLockAttempts - 1, platform::kSuccess, win32::kLockAttempts, 1},
      {win32::kLockAttempts, platform::kErrorVolumeInUse, win32::kLockAttempts, 0},
      {-1, platform::kErrorVolumeInUse, win32::kLockAttempts, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refusals);
    kernel.log.clear();
    kernel.volumes[1].lockRefusals = c.refusals;
    HANDLE handle = kernel.createFile(L"\\\\?\\Volume{2}", GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING, 0);
    win32::WinBlockHandle volume(kernel, handle, win32::HandleKind::Volume);
    EXPECT_EQ(io.takeVolumeOffline(volume), c.result);
    EXPECT_EQ(kernel.count("lock"), c.locks);
    EXPECT_EQ(kernel.count("dismount"), c.dismounts);
    EXPECT_EQ(kernel.isLocked(1), c.result == platform::kSuccess);
  }
}

// Windows PE runs from a RAM disk (X:) that has no disk extents: it is on no disk, and every
// other disk may be restored.
TEST_F(DiskOffline, AWindowsFolderOnARamDiskRefusesNoDisk) {
  kernel.windowsFolder = L"X:\\Windows";
  kernel.volumes.push_back({L"\\\\?\\Volume{4}", {}});
  kernel.mountPointVolume[L"X:\\"] = L"\\\\?\\Volume{4}\\";
  auto system = win32::systemDisks(kernel);
  ASSERT_TRUE(system.ok()) << system.error;
  EXPECT_TRUE(system.value.empty());
  auto held = win32::takeDiskOffline(kernel, 1);
  ASSERT_TRUE(held.ok()) << held.error;
  EXPECT_EQ(held.value.size(), 2u);
}

// Only a job that completed has the system read the disk's partition table again, at the close.
TEST_F(DiskOffline, ADiskHasItsPartitionTableReadAgainOnlyAfterACompletedJob) {
  FakeDisk disk;
  disk.length = 1 << 20;
  kernel.disks[1] = disk;
  win32::WinDeviceIo io(kernel);
  auto probed = io.open("\\\\.\\PhysicalDrive1", platform::OpenMode::Probe);
  ASSERT_TRUE(probed.ok());
  ASSERT_EQ(probed.value->close(), platform::kSuccess);
  const struct {
    bool write;
    bool completed;
    bool announced;
  } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.write) + std::to_string(c.completed));
    kernel.log.clear();
    auto opened = io.open("\\\\.\\PhysicalDrive1", platform::OpenMode::ReadWriteShared);
    ASSERT_TRUE(opened.ok());
    const std::vector<unsigned char> sector(512, 0x55);
    if (c.write) {
      ASSERT_TRUE(opened.value->writeAt(0, sector.data(), sector.size()).ok());
    }
    if (c.completed) opened.value->completed();
    EXPECT_EQ(opened.value->close(), platform::kSuccess);
    EXPECT_EQ(kernel.count("update-properties disk"), c.announced ? 1 : 0);
  }
  expectEverythingClosed();
}

}  // namespace
}  // namespace wintest
