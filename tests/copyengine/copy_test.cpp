// SPDX-License-Identifier: GPL-3.0-or-later
// The three copies end to end on the fake platform: exact contents, chunking, progress, the
// completion sequence and the page reset.
#include <gtest/gtest.h>

#include "support/copy_fixture.h"

namespace {

using testsupport::bytesOf;
using testsupport::CopyFixture;
using testsupport::kCompleted;
using testsupport::kDisk1;
using testsupport::RunGate;

// Each test follows one path: put a patterned device on the fake platform, fill in a page through
// choosePage0 or choosePage2, click its start button, and let runToEnd or stepToEnd carry the job
// through its end handler. Only then are contents, progress positions, dialogs and open handles
// compared. A RunGate is added where the worker has to be held or its calls counted.
class CopyTest : public CopyFixture {};

TEST_F(CopyTest, SaveOfAWholeDeviceIsExactForEachSectorSize) {
  for (const std::uint32_t sectorSize : {512u, 2048u, 4096u}) {
    SCOPED_TRACE(sectorSize);
    const std::uint64_t total = 97;  // whole chunks, then a tail of single sectors
    // Each size gets its own file name, because a save refuses a name that already exists.
    const std::string image = "D:\\disk" + std::to_string(sectorSize) + ".dskraw";
    fake.devices.addDevice(kDisk1, sectorSize, total * sectorSize);
    choosePage0("PhysicalDrive1  1 GB", sectorSize, static_cast<std::int64_t>(total), image);
    click(form->start0);
    runToEnd();
    // Stops the test if no image was made, since the next lines dereference the result of find.
    ASSERT_NE(fake.devices.find(image), nullptr);
    EXPECT_EQ(fake.devices.find(image)->contents(), bytesOf(fake.devices, kDisk1, 0, total * sectorSize));
    EXPECT_EQ(fake.devices.openHandleCount(), 0);
    EXPECT_EQ(fake.devices.find(image)->flushes, 1);
  }
  // The dialogs are not cleared between sizes, so one completion message for each of the three
  // runs has accumulated.
  EXPECT_EQ(fake.dialogs.texts(), std::vector<std::string>(3, kCompleted));
}

TEST_F(CopyTest, VolumeEntryOpensItsLetterForReading) {
  fake.devices.addDevice("\\\\.\\E:", 512, 100 * 512);
  choosePage0("E: DATA", 512, 100, "D:\\e.dskraw");
  click(form->start0);
  runToEnd();
  ASSERT_FALSE(fake.devices.opens().empty());
  // The first open is the source's: the device is opened before the image is created, so a device
  // that fails to open leaves no file behind.
  EXPECT_EQ(fake.devices.opens().front().name, "\\\\.\\E:");
  EXPECT_EQ(fake.devices.opens().front().mode, platform::OpenMode::ReadShared);
  EXPECT_EQ(fake.devices.find("D:\\e.dskraw")->contents(), bytesOf(fake.devices, "\\\\.\\E:", 0, 100 * 512));
}

TEST_F(CopyTest, IsoSaveIsExact) {
  fake.devices.addDevice("\\\\.\\CdRom1", 2048, 333 * 2048);
  choosePage2("CdRom1  0 GB", 2048, 333, "E:\\disc.iso");
  click(form->start2);
  // No gate holds the worker here, so this relies on the end handler not running before runToEnd.
  EXPECT_TRUE(form->jobrunning);
  runToEnd();
  EXPECT_EQ(fake.devices.find("E:\\disc.iso")->contents(), bytesOf(fake.devices, "\\\\.\\CdRom1", 0, 333 * 2048));
  EXPECT_EQ(form->drive2.Text.get(), "Select Disc:");
  EXPECT_EQ(form->image2.Text.get(), "*.iso");
  EXPECT_EQ(fake.dialogs.texts(), std::vector<std::string>{kCompleted});
}

// A chunk is 80 sectors and is taken only while more than 80 remain, with the rest going one by
// one: 80, 160, then 161 to 200, which makes 2 + 40 = 42 calls.
TEST_F(CopyTest, SaveOfTwoHundredSectorsTakesFortyTwoCallsWithEveryPosition) {
  fake.devices.addDevice(kDisk1, 512, 200 * 512);
  choosePage0("PhysicalDrive1  0 GB", 512, 200, "D:\\a.dskraw");
  // The gate has to exist before the click, or the worker's first calls could slip past the count.
  RunGate gate(form->thread0);
  click(form->start0);
  EXPECT_EQ(form->progresbar.Max.get(), 200);
  // Stepping call by call keeps position updates from merging, so the full list can be compared
  // exactly.
  stepToEnd(gate);
  EXPECT_EQ(gate.calls(), 42);
  std::vector<int> expected{80, 160};
  for (int p = 161; p <= 200; ++p) expected.push_back(p);
  expected.push_back(0);  // the end handler
  EXPECT_EQ(positions, expected);
  EXPECT_EQ(fake.devices.find("D:\\a.dskraw")->contents(), bytesOf(fake.devices, kDisk1, 0, 200 * 512));
}

// The boundary case: at 160 exactly 80 sectors remain, yet they are copied singly and not as a
// third chunk, giving 2 + 80 = 82 calls.
TEST_F(CopyTest, TwoHundredFortySectorsGoOverToSingleSectorsAfterOneHundredSixty) {
  fake.devices.addDevice(kDisk1, 512, 240 * 512);
  choosePage0("PhysicalDrive1  0 GB", 512, 240, "D:\\b.dskraw");
  RunGate gate(form->thread0);
  click(form->start0);
  stepToEnd(gate);
  EXPECT_EQ(gate.calls(), 82);
  ASSERT_GE(positions.size(), 3u);
  EXPECT_EQ(positions[0], 80);
  EXPECT_EQ(positions[1], 160);
  EXPECT_EQ(positions[2], 161);
  EXPECT_EQ(fake.devices.find("D:\\b.dskraw")->contents(), bytesOf(fake.devices, kDisk1, 0, 240 * 512));
}

TEST_F(CopyTest, FreeRunningJobEndsOnTheTrueFigureBeforeTheEndHandler) {
  fake.devices.addDevice(kDisk1, 512, 2000 * 512);
  choosePage0("PhysicalDrive1  0 GB", 512, 2000, "D:\\c.dskraw");
  click(form->start0);
  runToEnd();
  // Deliveries may merge, but they come in order and the last one is the total.
  ASSERT_GE(positions.size(), 2u);
  // The last entry is the end handler's 0, so the one before it is the worker's final figure.
  EXPECT_EQ(positions[positions.size() - 2], 2000);
  EXPECT_EQ(positions.back(), 0);
  // The closing 0 is left out of the range, as it would break the ascending order.
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end() - 1));
}

// With 50 sectors the whole total goes in a single call, not in 50 single-sector ones, and nothing
// past the total is read into the image.
TEST_F(CopyTest, TotalBelowOneChunkCopiesExactlyTheTotal) {
  fake.devices.addDevice(kDisk1, 512, 50 * 512);
  choosePage0("PhysicalDrive1  0 GB", 512, 50, "D:\\small.dskraw");
  RunGate gate(form->thread0);
  click(form->start0);
  stepToEnd(gate);
  EXPECT_EQ(gate.calls(), 1);
  EXPECT_EQ(fake.devices.find("D:\\small.dskraw")->contents(), bytesOf(fake.devices, kDisk1, 0, 50 * 512));
}

TEST_F(CopyTest, RunningStateAndThePageResetAfterTheJob) {
  // A volume with free space, so that every caption of the page shows a figure of its own.
  fake.devices.addDevice("\\\\.\\E:", 512, 100 * 512);
  // 9 << 30 bytes is 9 GiB, shown as "9", so the later check for "00000" proves that the caption
  // was really reset.
  fake.shell.letters['E'] = fake::FakeVolume{"DATA", std::uint64_t{9} << 30};
  choosePage0("E: DATA", 512, 100, "D:\\s.dskraw");
  EXPECT_EQ(form->freespace0.Caption.get(), "9");
  // Holds the worker so that the job cannot finish while the running state is being checked.
  RunGate gate(form->thread0);
  click(form->start0);
  EXPECT_TRUE(form->cancel0.Enabled.get());
  EXPECT_TRUE(form->jobrunning);
  EXPECT_FALSE(form->TabControl1.Enabled.get());
  EXPECT_FALSE(form->refresh0.Enabled.get());
  EXPECT_FALSE(form->saveas0.Enabled.get());
  EXPECT_FALSE(form->start0.Enabled.get());
  EXPECT_TRUE(form->CheckBox1.Enabled.get());
  EXPECT_TRUE(form->Timer1.Enabled.get());
  // The test fires the timer by hand, and each firing adds one second, so the clock does not
  // depend on real time.
  form->Timer1.fire();
  form->Timer1.fire();
  EXPECT_EQ(clock(), "00:00:02");
  // Completion: the clock reads zero when the message shows, and the page is still as it was.
  fake.dialogs.whileOpen = [this](const fake::ShownMessage& m) {
    // These checks run while the message box is open. They pin the order: the timer stops and the
    // clock is zeroed first, then the message shows, and only after it closes do jobrunning drop
    // and the page reset.
    EXPECT_EQ(m.text, kCompleted);
    EXPECT_EQ(m.caption, "Sektoro");
    EXPECT_EQ(m.icon, platform::MsgIcon::Information);
    EXPECT_EQ(clock(), "00:00:00");
    EXPECT_FALSE(form->Timer1.Enabled.get());
    EXPECT_TRUE(form->jobrunning);
    EXPECT_EQ(form->drive0.Text.get(), "E:  DATA");
  };
  // Lets the held worker run freely; runToEnd could not finish while the gate stayed shut.
  gate.open();
  runToEnd();
  EXPECT_EQ(fake.dialogs.texts(), std::vector<std::string>{kCompleted});
  EXPECT_EQ(form->drive0.Text.get(), "Select Partition:");
  EXPECT_EQ(form->image0.Text.get(), "*.dskraw");
  EXPECT_EQ(form->drivechosen0, 0);
  // Start stays disabled although the job is over, because the reset page has no drive or image
  // chosen; Save As and Refresh come back.
  EXPECT_FALSE(form->start0.Enabled.get());
  EXPECT_FALSE(form->cancel0.Enabled.get());
  EXPECT_TRUE(form->saveas0.Enabled.get());
  EXPECT_TRUE(form->refresh0.Enabled.get());
  EXPECT_TRUE(form->TabControl1.Enabled.get());
  EXPECT_EQ(form->sectors0.Caption.get(), "00000000000");
  EXPECT_EQ(form->sizeinbytes0.Caption.get(), "000000000000000");
  EXPECT_EQ(form->bytepersector0.Caption.get(), "00000");
  EXPECT_EQ(form->drivesize0.Caption.get(), "00000");
  EXPECT_EQ(form->freespace0.Caption.get(), "00000");
  EXPECT_EQ(form->progresbar.Position.get(), 0);
  EXPECT_FALSE(form->jobrunning);
  EXPECT_EQ(clock(), "00:00:00");
  // The copy buffer is given up with the job and not kept for the next one.
  EXPECT_TRUE(form->CopyJob.chunkbuffer.empty());
  EXPECT_EQ(fake.devices.openHandleCount(), 0);
}

// A job started after another counts its clock from zero and copies afresh.
TEST_F(CopyTest, SecondJobAfterTheFirst) {
  fake.devices.addDevice(kDisk1, 512, 100 * 512);
  choosePage0("PhysicalDrive1  0 GB", 512, 100, "D:\\one.dskraw");
  click(form->start0);
  runToEnd();
  // The first job reset the page, so drive and image must be chosen again, and under a new name
  // since one.dskraw now exists.
  choosePage0("PhysicalDrive1  0 GB", 512, 100, "D:\\two.dskraw");
  click(form->start0);
  EXPECT_EQ(clock(), "00:00:00");
  runToEnd();
  EXPECT_EQ(fake.devices.find("D:\\two.dskraw")->contents(), bytesOf(fake.devices, kDisk1, 0, 100 * 512));
}

}  // namespace
