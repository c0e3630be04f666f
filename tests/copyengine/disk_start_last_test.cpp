// SPDX-License-Identifier: GPL-3.0-or-later
// A whole-disk restore on a platform that mounts a new partition table at once: the disk's first
// MiB is written after everything else, the bar still counts every sector once, and the disk ends
// byte-for-byte the image. A job that does not complete leaves the old partition table.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/copy_fixture.h"
#include "support/pattern_bytes.h"

namespace {

using testsupport::bytesOf;
using testsupport::CopyFixture;
using testsupport::kCompleted;
using testsupport::kDisk1;

constexpr std::uint64_t kMiB = 1 << 20;

// Where the first write below 1 MiB lies in the disk's write order, and whether every write at or
// past 1 MiB came before it.
struct Order {
  bool startWrittenLast;
  std::size_t firstStartWrite;
};
Order orderOf(const fake::Medium& disk) {
  const auto& writes = disk.writes;
  const auto first = std::find_if(writes.begin(), writes.end(), [](const auto& w) { return w.offset < kMiB; });
  const bool restAfter = std::any_of(first, writes.end(), [](const auto& w) { return w.offset >= kMiB; });
  return {first != writes.end() && !restAfter, static_cast<std::size_t>(first - writes.begin())};
}

class DiskStartLastTest : public CopyFixture {};

TEST_F(DiskStartLastTest, DiskRestoreWritesItsFirstMiBLastAndEndsIdentical) {
  const struct {
    const char* what;
    std::uint32_t sectorSize;
    std::uint64_t sectors;
  } cases[] = {
      {"1 MiB and 263 sectors of 512 bytes", 512, kMiB / 512 + 263},
      {"4096-byte sectors, a chunk across the 1 MiB mark", 4096, kMiB / 4096 + 61},
      {"a disk smaller than 1 MiB", 512, 700},
  };
  fake.devices.diskStartLast = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fake.devices.remove(kDisk1);
    fake.devices.remove("D:\\img.dskraw");
    fake.dialogs.shown.clear();
    positions.clear();
    const std::size_t bytes = c.sectors * c.sectorSize;
    const std::vector<std::uint8_t> image = testsupport::patternBytes(static_cast<std::uint8_t>(c.sectors), bytes);
    fake.devices.addFile("D:\\img.dskraw", image);
    const fake::Medium& disk = fake.devices.addDevice(kDisk1, c.sectorSize, bytes);
    choosePage1("D:\\img.dskraw", static_cast<std::int64_t>(bytes), "PhysicalDrive1  0 GB", c.sectorSize,
                static_cast<std::int64_t>(c.sectors));
    click(form->start1);
    runToEnd();

    EXPECT_EQ(fake.dialogs.texts(), std::vector<std::string>{kCompleted});
    EXPECT_EQ(bytesOf(fake.devices, kDisk1, 0, bytes), image);
    EXPECT_EQ(disk.flushes, 1);
    const Order order = orderOf(disk);
    EXPECT_TRUE(order.startWrittenLast);
    // The bar moved forward only and reached the total once, at its maximum, before the end
    // handler put it back to 0.
    ASSERT_GE(positions.size(), 2u);
    EXPECT_EQ(positions.back(), 0);
    positions.pop_back();
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_EQ(positions.back(), form->progresbar.Max.get());
    EXPECT_EQ(std::count(positions.begin(), positions.end(), form->progresbar.Max.get()), 1);
    EXPECT_EQ(form->progresbar.Max.get(), static_cast<int>(c.sectors));
    EXPECT_EQ(fake.devices.openHandleCount(), 0);
  }
}

// Volumes have no partition table to hold back, and a platform that does not mount at once keeps
// the plain order.
TEST_F(DiskStartLastTest, VolumesAndOtherPlatformsWriteInOrder) {
  const struct {
    const char* what;
    bool diskStartLast;
    const char* entry;
    const char* device;
  } cases[] = {
      {"a volume on a platform that holds", true, "E: DATA", "\\\\.\\E:"},
      {"a disk on a platform that does not hold", false, "PhysicalDrive1  0 GB", kDisk1},
  };
  const std::uint64_t sectors = kMiB / 512 + 200;
  const std::vector<std::uint8_t> image = testsupport::patternBytes(9, sectors * 512);
  fake.devices.addFile("D:\\img.dskraw", image);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fake.devices.diskStartLast = c.diskStartLast;
    fake.devices.remove(c.device);
    fake::Medium& target = fake.devices.addDevice(c.device, 512, sectors * 512);
    target.diskNumber = std::string(c.device) == kDisk1 ? std::nullopt : std::optional<std::uint32_t>(2);
    choosePage1("D:\\img.dskraw", static_cast<std::int64_t>(image.size()), c.entry, 512,
                static_cast<std::int64_t>(sectors));
    click(form->start1);
    runToEnd();
    EXPECT_EQ(fake.dialogs.texts().back(), kCompleted);
    EXPECT_EQ(bytesOf(fake.devices, c.device, 0, image.size()), image);
    ASSERT_FALSE(target.writes.empty());
    EXPECT_EQ(target.writes.front().offset, 0u);
    EXPECT_FALSE(orderOf(target).startWrittenLast);
  }
}

// A restore that fails or is cancelled after the first MiB has gone by never writes it: the disk
// keeps its old partition table.
TEST_F(DiskStartLastTest, AnUnfinishedRestoreLeavesTheOldStart) {
  fake.devices.diskStartLast = true;
  const std::uint64_t sectors = kMiB / 512 + 600;
  const std::vector<std::uint8_t> image = testsupport::patternBytes(3, sectors * 512);
  fake.devices.addFile("D:\\img.dskraw", image);
  fake::Medium& disk = fake.devices.addDevice(kDisk1, 512, sectors * 512);
  disk.seed = 5;
  disk.faults.push_back({fake::Op::Write, fake::kErrorCrc, kMiB + 200 * 512});
  const std::vector<std::uint8_t> before = bytesOf(fake.devices, kDisk1, 0, kMiB);
  choosePage1("D:\\img.dskraw", static_cast<std::int64_t>(image.size()), "PhysicalDrive1  0 GB", 512,
              static_cast<std::int64_t>(sectors));
  click(form->start1);
  runToEnd();
  EXPECT_EQ(fake.dialogs.texts().back(), fake.devices.systemMessage(fake::kErrorCrc));
  EXPECT_EQ(disk.flushes, 0);
  EXPECT_EQ(bytesOf(fake.devices, kDisk1, 0, kMiB), before);
  EXPECT_EQ(bytesOf(fake.devices, kDisk1, kMiB, 200 * 512),
            std::vector<std::uint8_t>(image.begin() + kMiB, image.begin() + kMiB + 200 * 512));
  EXPECT_EQ(fake.devices.openHandleCount(), 0);
}

}  // namespace
