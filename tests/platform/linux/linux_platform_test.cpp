// SPDX-License-Identifier: GPL-3.0-or-later
// The assembled Linux platform reaches the machine's devices through its ports.
#include "platform/linux/linux_platform.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/linux/inventory/sysfs_scan.h"
#include "support/loop_device.h"

namespace linuxplatform {
namespace {

// Makes a loop device with a file system on it, finds its disk number and letter through
// scanInventory, then opens both logical names through the ports of a LinuxPlatform. The order
// matters: a read open is refused until a Probe open has listed the name. Size, sector size, disk
// number and label are checked against the device the test made, and the test is skipped where
// loop devices cannot be had.
TEST(LinuxPlatformTest, PortsReachTheDevicesByTheirLogicNames) {
  const std::string why = testsupport::loopDevicesUnavailable();
  if (!why.empty()) GTEST_SKIP() << why;
  // 16 MiB in sectors of 4096 bytes makes 4096 sectors; the unusual sector size shows that the
  // value comes from the device and is not an assumed 512.
  testsupport::LoopDevice loop(16ull << 20, 4096);
  loop.makeFileSystem(loop.path(), "ext4", "SEKWHOLE");
  const Inventory inventory = scanInventory();
  // -1 stays when no disk has the loop's name, so the assertion after the loop stops the test
  // before a name is built from it.
  int number = -1;
  for (const auto& disk : inventory.disks) {
    if (disk.name == loop.name()) number = disk.number;
  }
  ASSERT_GE(number, 0);
  const VolumeInfo* volume = inventory.volumeByName(loop.name());
  ASSERT_NE(volume, nullptr);

  LinuxPlatform machine(DeviceAccess::Root);
  platform::Platform ports = machine.ports();
  const std::string diskName = "\\\\.\\PhysicalDrive" + std::to_string(number);
  const std::string volumeName = std::string("\\\\.\\") + volume->letter + ":";
  // Only a name the program has listed is opened for a job.
  EXPECT_EQ(ports.devices.open(diskName, platform::OpenMode::ReadShared).error,
            static_cast<platform::ErrorCode>(ENODEV));
  // The Probe open lists the name; the same ReadShared open that gave ENODEV above succeeds after
  // it.
  ASSERT_TRUE(ports.devices.open(diskName, platform::OpenMode::Probe).ok());
  auto disk = ports.devices.open(diskName, platform::OpenMode::ReadShared);
  ASSERT_TRUE(disk.ok()) << ports.devices.systemMessage(disk.error);
  EXPECT_EQ(disk.value->bytesPerSector().value, 4096u);
  EXPECT_EQ(disk.value->length().value, 16ull << 20);
  // The disk's own number, as a restore locks and checks it: any number of digits.
  ASSERT_TRUE(disk.value->diskNumber().ok());
  EXPECT_EQ(disk.value->diskNumber().value, static_cast<std::uint32_t>(number));
  EXPECT_EQ(disk.value->close(), platform::kSuccess);

  ASSERT_TRUE(ports.devices.open(volumeName, platform::OpenMode::Probe).ok());
  auto whole = ports.devices.open(volumeName, platform::OpenMode::ReadShared);
  ASSERT_TRUE(whole.ok());
  ASSERT_TRUE(whole.value->diskNumber().ok());
  // The file system lies on the whole device, so the volume reports the same disk number as the
  // disk.
  EXPECT_EQ(whole.value->diskNumber().value, static_cast<std::uint32_t>(number));
  const auto rows = ports.shell.volumes();
  const auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.letter == volume->letter; });
  ASSERT_NE(row, rows.end());
  EXPECT_EQ(row->label.value, "SEKWHOLE (" + loop.name() + ")");
  // Even a Probe fails for a number that no disk has, and with ENOENT, which sets it apart from
  // the ENODEV of a name not yet listed.
  EXPECT_EQ(ports.devices.open("\\\\.\\PhysicalDrive99", platform::OpenMode::Probe).error,
            static_cast<platform::ErrorCode>(ENOENT));
}

}  // namespace
}  // namespace linuxplatform
