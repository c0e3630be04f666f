// SPDX-License-Identifier: GPL-3.0-or-later
// A whole-disk restore never leaves a disk that shows a partition table it did not complete: both
// ends are zeroed and stored before the body, the image's first MiB is written last in one write
// after the body's flush, and the bar still counts every sector once. A job that fails or is
// cancelled leaves both ends zero and is never announced as completed.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/copy_fixture.h"
#include "support/pattern_bytes.h"

namespace {

using testsupport::bytesOf;
using testsupport::CopyFixture;
using testsupport::kCompleted;
using testsupport::kDisk1;
using testsupport::RunGate;

constexpr std::uint64_t kMiB = 1 << 20;

std::vector<std::uint8_t> pattern(std::size_t count, std::uint8_t salt) {
  std::vector<std::uint8_t> out(count);
  for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::uint8_t>((i * 37 + salt) ^ (i >> 11));
  return out;
}

std::vector<std::uint8_t> zeros(std::size_t count) { return std::vector<std::uint8_t>(count, 0); }

class DiskStartLastTest : public CopyFixture {};

TEST_F(DiskStartLastTest, DiskRestoreBlanksBothEndsFirstAndWritesItsStartLast) {
  const struct {
    const char* what;
    std::uint32_t sectorSize;
    std::uint64_t imageSectors;
    std::uint64_t diskBytes;
  } cases[] = {
      {"1 MiB and 263 sectors of 512 bytes, as large as the disk", 512, kMiB / 512 + 263, kMiB + 263 * 512},
      {"4096-byte sectors, a chunk across the 1 MiB mark", 4096, kMiB / 4096 + 61, kMiB + 61 * 4096},
      {"a disk smaller than 1 MiB", 512, 700, 700 * 512},
      {"an image of 3 MiB on a disk of 8: the old backup table at the end goes", 512, 3 * kMiB / 512, 8 * kMiB},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fake.devices.remove(kDisk1);
    fake.devices.remove("D:\\img.dskraw");
    fake.dialogs.shown.clear();
    positions.clear();
    const std::size_t bytes = c.imageSectors * c.sectorSize;
    const std::vector<std::uint8_t> image = pattern(bytes, static_cast<std::uint8_t>(c.imageSectors));
    fake.devices.addFile("D:\\img.dskraw", image);
    fake::Medium& disk = fake.devices.addDevice(kDisk1, c.sectorSize, c.diskBytes);
    const std::vector<std::uint8_t> middleBefore =
        c.diskBytes > bytes + kMiB ? bytesOf(fake.devices, kDisk1, bytes, c.diskBytes - kMiB - bytes)
                                   : std::vector<std::uint8_t>{};
    const auto sectors = static_cast<std::int64_t>(c.diskBytes / c.sectorSize);
    choosePage1("D:\\img.dskraw", static_cast<std::int64_t>(bytes), "PhysicalDrive1  0 GB", c.sectorSize, sectors);
    if (c.diskBytes != bytes) fake.dialogs.answers = {platform::MsgResult::Yes};  // "smaller" question
    click(form->start1);
    runToEnd();

    EXPECT_EQ(fake.dialogs.texts().back(), kCompleted);
    EXPECT_EQ(bytesOf(fake.devices, kDisk1, 0, bytes), image);
    if (c.diskBytes > bytes) {
      const std::uint64_t tail = std::min(kMiB, c.diskBytes - bytes);
      EXPECT_EQ(bytesOf(fake.devices, kDisk1, c.diskBytes - tail, tail), zeros(tail));
      // Between the image's end and the last MiB nothing was written.
      EXPECT_EQ(bytesOf(fake.devices, kDisk1, bytes, middleBefore.size()), middleBefore);
    }
    // The order: the first MiB (or the whole of a smaller disk) zeroed, the last MiB zeroed, both
    // stored; the body; then the image's start in one write, stored.
    const std::uint64_t held = std::min(kMiB, c.diskBytes);
    const auto& writes = disk.writes;
    ASSERT_GE(writes.size(), 2u);
    EXPECT_EQ(writes.front().offset, 0u);
    EXPECT_EQ(writes.front().bytes, held);
    EXPECT_EQ(writes.back().offset, 0u);
    EXPECT_EQ(writes.back().bytes, held);
    const auto belowHeld = std::count_if(writes.begin(), writes.end(), [&](const auto& w) { return w.offset < held; });
    EXPECT_EQ(belowHeld, 2) << "the blank start and the image's start, nothing else below 1 MiB";
    if (c.diskBytes >= 2 * kMiB) {
      EXPECT_EQ(writes[1].offset, c.diskBytes - kMiB);
      EXPECT_EQ(writes[1].bytes, kMiB);
    }
    EXPECT_EQ(disk.flushes, 3);
    EXPECT_EQ(disk.completions, 1);
    // The bar moved forward only and reached the total once, at its maximum, before the end
    // handler put it back to 0.
    ASSERT_GE(positions.size(), 2u);
    EXPECT_EQ(positions.back(), 0);
    positions.pop_back();
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    // An image smaller than the disk ends the job at its own end, short of the bar's maximum.
    EXPECT_EQ(std::count(positions.begin(), positions.end(), form->progresbar.Max.get()), c.diskBytes == bytes ? 1 : 0);
    EXPECT_EQ(fake.devices.openHandleCount(), 0);
  }
}

// Volumes have no partition table to hold back: they are written in order, nothing beyond the
// image is zeroed.
TEST_F(DiskStartLastTest, AVolumeIsWrittenInOrder) {
  const std::uint64_t sectors = kMiB / 512 + 200;
  const std::vector<std::uint8_t> image = testsupport::patternBytes(9, sectors * 512);
  fake.devices.addFile("D:\\img.dskraw", image);
  fake::Medium& target = fake.devices.addDevice("\\\\.\\E:", 512, sectors * 512);
  target.diskNumber = 2;
  choosePage1("D:\\img.dskraw", static_cast<std::int64_t>(image.size()), "E: DATA", 512,
              static_cast<std::int64_t>(sectors));
  click(form->start1);
  runToEnd();
  EXPECT_EQ(fake.dialogs.texts().back(), kCompleted);
  EXPECT_EQ(bytesOf(fake.devices, "\\\\.\\E:", 0, image.size()), image);
  ASSERT_FALSE(target.writes.empty());
  EXPECT_EQ(target.writes.front().offset, 0u);
  EXPECT_GT(target.writes.back().offset, 0u);
  EXPECT_EQ(target.completions, 1);
}

// A restore that fails or is cancelled once the body is under way leaves a disk blank at both
// ends: no old table over new partitions, no new table over half-written ones, and no word to
// the system that the disk is complete.
TEST_F(DiskStartLastTest, AnUnfinishedRestoreLeavesBothEndsZero) {
  const std::uint64_t sectors = 3 * kMiB / 512;
  const std::uint64_t diskBytes = 6 * kMiB;
  const std::vector<std::uint8_t> image = pattern(sectors * 512, 3);
  fake.devices.addFile("D:\\img.dskraw", image);
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancelled" : "a write failed");
    fake.devices.remove(kDisk1);
    fake.dialogs.shown.clear();
    fake::Medium& disk = fake.devices.addDevice(kDisk1, 512, diskBytes);
    // The image cannot be read on past 1 MiB and 200 sectors.
    fake.devices.find("D:\\img.dskraw")->faults.clear();
    if (!cancel)
      fake.devices.find("D:\\img.dskraw")->faults.push_back({fake::Op::Read, fake::kErrorCrc, kMiB + 200 * 512});
    choosePage1("D:\\img.dskraw", static_cast<std::int64_t>(image.size()), "PhysicalDrive1  0 GB", 512,
                static_cast<std::int64_t>(diskBytes / 512));
    fake.dialogs.answers = {platform::MsgResult::Yes};  // the image is smaller
    {
      RunGate gate(form->thread1);
      click(form->start1);
      if (cancel) {
        gate.allow(39);
        pumpUntil([&gate]() { return gate.calls() >= 40; });
        fake.dialogs.answers = {platform::MsgResult::Yes};
        click(form->cancel1);
      }
      gate.open();
      runToEnd();
    }
    if (!cancel) {
      EXPECT_EQ(fake.dialogs.texts().back(), fake.devices.systemMessage(fake::kErrorCrc));
    }
    EXPECT_NE(fake.dialogs.texts().back(), kCompleted);
    EXPECT_EQ(bytesOf(fake.devices, kDisk1, 0, kMiB), zeros(kMiB));
    EXPECT_EQ(bytesOf(fake.devices, kDisk1, diskBytes - kMiB, kMiB), zeros(kMiB));
    // The body got as far as it got: the chunks after the first MiB are there.
    EXPECT_EQ(bytesOf(fake.devices, kDisk1, kMiB, 100 * 512),
              std::vector<std::uint8_t>(image.begin() + kMiB, image.begin() + kMiB + 100 * 512));
    EXPECT_EQ(disk.flushes, 1) << "the blank ends only";
    EXPECT_EQ(disk.completions, 0);
    EXPECT_EQ(fake.devices.openHandleCount(), 0);
  }
}

// A disk whose ends cannot be zeroed is not restored: nothing of the image reaches it.
TEST_F(DiskStartLastTest, ADiskWhoseEndsCannotBeZeroedIsNotWritten) {
  const std::vector<std::uint8_t> image = pattern(2 * kMiB, 5);
  fake.devices.addFile("D:\\img.dskraw", image);
  fake::Medium& disk = fake.devices.addDevice(kDisk1, 512, 2 * kMiB);
  disk.faults.push_back({fake::Op::Flush, fake::kErrorCrc});
  choosePage1("D:\\img.dskraw", static_cast<std::int64_t>(image.size()), "PhysicalDrive1  0 GB", 512,
              static_cast<std::int64_t>(2 * kMiB / 512));
  click(form->start1);
  EXPECT_EQ(fake.dialogs.texts().back(), fake.devices.systemMessage(fake::kErrorCrc));
  EXPECT_FALSE(form->jobrunning);
  EXPECT_TRUE(form->start1.Enabled);
  EXPECT_EQ(disk.writes.size(), 2u) << "the two blank ends, nothing of the image";
  EXPECT_EQ(fake.devices.openHandleCount(), 0);
}

// A restore that fails once its body reached the disk's last MiB blanks that MiB again: the image's
// tail there may be a backup GPT, which tools would take for the disk's table.
TEST_F(DiskStartLastTest, AFailureAfterTheBodyReachedTheEndBlanksTheEndAgain) {
  const std::uint64_t diskBytes = 4 * kMiB;
  const std::vector<std::uint8_t> image = pattern(diskBytes, 9);
  const struct {
    const char* what;
    bool onImage;  // the image's read fails, else the disk's write
    fake::Op op;
    std::uint64_t from;
  } cases[] = {
      {"the image cannot be read in its last sectors", true, fake::Op::Read, diskBytes - 64 * 512},
      {"the disk's last sector cannot be written", false, fake::Op::Write, diskBytes - 512},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fake.devices.remove(kDisk1);
    fake.devices.remove("D:\\img.dskraw");
    fake.dialogs.shown.clear();
    fake.devices.addFile("D:\\img.dskraw", image);
    fake::Medium& disk = fake.devices.addDevice(kDisk1, 512, diskBytes);
    fake::Medium& failing = c.onImage ? *fake.devices.find("D:\\img.dskraw") : disk;
    failing.faults.push_back({c.op, fake::kErrorCrc, c.from});
    choosePage1("D:\\img.dskraw", static_cast<std::int64_t>(image.size()), "PhysicalDrive1  0 GB", 512,
                static_cast<std::int64_t>(diskBytes / 512));
    click(form->start1);
    runToEnd();
    EXPECT_EQ(fake.dialogs.texts().back(), fake.devices.systemMessage(fake::kErrorCrc));
    EXPECT_EQ(bytesOf(fake.devices, kDisk1, 0, kMiB), zeros(kMiB));
    // The part of the last MiB the failing write would have covered is not asked about.
    EXPECT_EQ(bytesOf(fake.devices, kDisk1, diskBytes - kMiB, kMiB - 512), zeros(kMiB - 512));
    // The body before the end is there: only the ends were blanked again.
    EXPECT_EQ(bytesOf(fake.devices, kDisk1, kMiB, kMiB),
              std::vector<std::uint8_t>(image.begin() + kMiB, image.begin() + 2 * kMiB));
    EXPECT_EQ(disk.completions, 0);
    EXPECT_EQ(fake.devices.openHandleCount(), 0);
  }
}

}  // namespace
