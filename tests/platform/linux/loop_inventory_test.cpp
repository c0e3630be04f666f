// SPDX-License-Identifier: GPL-3.0-or-later
// The inventory, the shell and the unmount on loop devices the test makes itself.
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <algorithm>

#include "platform/linux/blockio/volume_unmount.h"
#include "platform/linux/inventory/sysfs_scan.h"
#include "platform/linux/session/linux_shell.h"
#include "support/loop_device.h"

namespace linuxplatform {
namespace {

using testsupport::LoopDevice;

// Checks the scan of the real machine against loop devices whose layout the test has just made.
// Each test prepares its devices first, then calls scanInventory, since the result is a snapshot,
// and then compares disks, volumes and LinuxShell rows by kernel name and letter. The first test
// also mounts a partition and takes the mount off again through unmountAll. Other disks may be
// present, so the lookups search by name or letter and never rely on a position.
class LoopInventoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string why = testsupport::loopDevicesUnavailable();
    // A skip in SetUp keeps the test body from running, so the tests need no check of their own.
    if (!why.empty()) GTEST_SKIP() << why;
  }

  // The pointer leads into the caller's vector and is valid only while that vector lives
  // unchanged, so callers keep the rows in a named variable. Null means that no row has the
  // letter.
  static const platform::VolumeRow* rowOf(const std::vector<platform::VolumeRow>& rows, char letter) {
    const auto it = std::find_if(rows.begin(), rows.end(), [letter](const auto& r) { return r.letter == letter; });
    return it == rows.end() ? nullptr : &*it;
  }
  // As with rowOf, the result points into the inventory passed in; null means the disk is not
  // listed.
  static const DiskInfo* diskNamed(const Inventory& inventory, const std::string& name) {
    const auto it =
        std::find_if(inventory.disks.begin(), inventory.disks.end(), [&](const DiskInfo& d) { return d.name == name; });
    return it == inventory.disks.end() ? nullptr : &*it;
  }
};

TEST_F(LoopInventoryTest, PartitionsOfALoopDeviceAreLetteredVolumesWithLabelsAndFreeSpaceWhenMounted) {
  LoopDevice loop(64 << 20);
  // The first partition takes 32 MiB; the second leaves start and size empty and so takes what
  // remains of the 64 MiB.
  loop.partition("label: dos\n,32M,83\n,,c\n");
  loop.makeFileSystem(loop.partitionPath(1), "ext4", "SEKDATA");
  loop.makeFileSystem(loop.partitionPath(2), "vfat", "SEKFAT");
  // Only the first partition is mounted, and before the scan, so that the snapshot holds one
  // volume with a mount point and one without.
  const std::string mounted = loop.mount(loop.partitionPath(1));

  const Inventory inventory = scanInventory();
  const DiskInfo* disk = diskNamed(inventory, loop.name());
  ASSERT_NE(disk, nullptr) << loop.name() << " is not listed as a disk";
  // The partitioned device itself is no volume; its partitions are, on its disk number.
  EXPECT_EQ(inventory.volumeByName(loop.name()), nullptr);
  const VolumeInfo* first = inventory.volumeByName(loop.partitionName(1));
  const VolumeInfo* second = inventory.volumeByName(loop.partitionName(2));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->diskNumber, disk->number);
  EXPECT_EQ(second->diskNumber, disk->number);
  // Letters for these volumes start at D because C belongs to the root volume.
  EXPECT_GE(first->letter, 'D');
  EXPECT_LT(first->letter, second->letter);  // kernel-name order
  EXPECT_EQ(first->driveType, platform::kDriveFixed);
  EXPECT_EQ(first->mountPoints, std::vector<std::string>{mounted});
  EXPECT_TRUE(second->mountPoints.empty());

  LinuxShell shell{scanInventory};
  const auto rows = shell.volumes();
  const platform::VolumeRow* row1 = rowOf(rows, first->letter);
  const platform::VolumeRow* row2 = rowOf(rows, second->letter);
  ASSERT_NE(row1, nullptr);
  ASSERT_NE(row2, nullptr);
  ASSERT_TRUE(row1->label.ok());
  EXPECT_EQ(row1->label.value, "SEKDATA (" + loop.partitionName(1) + ")");
  ASSERT_TRUE(row2->label.ok());
  EXPECT_EQ(row2->label.value, "SEKFAT (" + loop.partitionName(2) + ")");
  EXPECT_EQ(row1->driveType, platform::kDriveFixed);

  const auto free1 = shell.freeBytes(std::string(1, first->letter) + ":\\");
  ASSERT_TRUE(free1.ok());
  struct statvfs info {};
  ASSERT_EQ(::statvfs(mounted.c_str(), &info), 0);
  // Exact equality works here, unlike on a shared temporary directory: this file system was just
  // made for the test and nothing else writes to it.
  EXPECT_EQ(free1.value, static_cast<std::uint64_t>(info.f_bfree) * info.f_frsize);
  // More than 20 MiB of the 32 MiB partition must be free, which leaves room for what ext4 keeps
  // for itself and still catches a figure given in blocks instead of bytes.
  EXPECT_GT(free1.value, 20u << 20);
  EXPECT_FALSE(shell.freeBytes(std::string(1, second->letter) + ":\\").ok());

  // The root volume keeps C:, whatever loop devices come and go.
  const VolumeInfo* root = inventory.volumeByLetter('C');
  // A missing C is accepted, since the root of the machine need not lie on a listed volume, as in
  // a container.
  if (root != nullptr) {
    EXPECT_NE(std::find(root->mountPoints.begin(), root->mountPoints.end(), "/"), root->mountPoints.end());
  }

  // Dismounting takes every mount of the volume off.
  EXPECT_EQ(unmountAll(currentMountPoints(loop.partitionName(1))), platform::kSuccess);
  EXPECT_FALSE(LoopDevice::isMounted(mounted));
  // Asked afresh by kernel name: the inventory taken above is a snapshot and still holds the old
  // mount point.
  EXPECT_TRUE(currentMountPoints(loop.partitionName(1)).empty());
}

TEST_F(LoopInventoryTest, AFileSystemOnTheWholeLoopDeviceIsAVolumeAndABlankOneIsNot) {
  LoopDevice withFs(16 << 20);
  withFs.makeFileSystem(withFs.path(), "ext4", "WHOLE");
  // Left without a file system or partitions: it must be listed as a disk but get no letter.
  LoopDevice blank(16 << 20, 4096);

  const Inventory inventory = scanInventory();
  const DiskInfo* fsDisk = diskNamed(inventory, withFs.name());
  const DiskInfo* blankDisk = diskNamed(inventory, blank.name());
  ASSERT_NE(fsDisk, nullptr);
  ASSERT_NE(blankDisk, nullptr);
  const VolumeInfo* volume = inventory.volumeByName(withFs.name());
  ASSERT_NE(volume, nullptr);
  EXPECT_EQ(volume->diskNumber, fsDisk->number);
  // No volume entry means no letter, so a blank device cannot appear among the shell's rows
  // either.
  EXPECT_EQ(inventory.volumeByName(blank.name()), nullptr);
  LinuxShell shell{scanInventory};
  const auto rows = shell.volumes();
  const platform::VolumeRow* row = rowOf(rows, volume->letter);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->label.value, "WHOLE (" + withFs.name() + ")");
}

}  // namespace
}  // namespace linuxplatform
