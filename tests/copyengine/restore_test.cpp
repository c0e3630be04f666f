// SPDX-License-Identifier: GPL-3.0-or-later
// Restoring an image: the size question, exactly the image's bytes on the target, and the
// volumes of a disk target locked and taken offline for the job.
#include <gtest/gtest.h>

#include "support/copy_fixture.h"
#include "support/pattern_bytes.h"

namespace {

using testsupport::bytesOf;
using testsupport::CopyFixture;
using testsupport::kCompleted;
using testsupport::kDisk1;
using testsupport::RunGate;

// Both questions are compared letter for letter with what the dialog shows, so a change of wording
// in the program must be made here too.
constexpr const char* kBigger = "The Source is bigger than Destination! (Do you want to Continue?)";
constexpr const char* kSmaller = "The Source is smaller than Destination! (Do you want to Continue?)";

class RestoreTest : public CopyFixture {};

TEST_F(RestoreTest, ImageOfTheTargetsSizeIsWrittenExactlyWithoutAQuestion) {
  for (const std::uint32_t sectorSize : {512u, 2048u, 4096u}) {
    SCOPED_TRACE(sectorSize);
    // The fake platform lives through all three rounds, and the check below expects the list of
    // dialogs to hold this round's message alone.
    fake.dialogs.shown.clear();
    // 97 is prime, so no chunk of 2 to 96 sectors divides the image evenly and an error in the
    // last, shorter chunk would show.
    const std::size_t total = 97;
    // The seed is 2, 8 and 16 for the three sector sizes.
    const std::vector<std::uint8_t> image =
        testsupport::patternBytes(static_cast<std::uint8_t>(sectorSize >> 8), total * sectorSize);
    fake.devices.addFile("D:\\img.dskraw", image);
    fake.devices.addDevice(kDisk1, sectorSize, total * sectorSize);
    choosePage1("D:\\img.dskraw", static_cast<std::int64_t>(image.size()), "PhysicalDrive1  0 GB", sectorSize,
                static_cast<std::int64_t>(total));
    click(form->start1);
    runToEnd();
    EXPECT_EQ(bytesOf(fake.devices, kDisk1, 0, image.size()), image);
    // Comparing the whole list, not just its last entry, is what proves that no size question came
    // up.
    EXPECT_EQ(fake.dialogs.texts(), std::vector<std::string>{kCompleted});
    // The blank ends, the body, then the image's start (see DiskStartLast).
    EXPECT_EQ(fake.devices.find(kDisk1)->flushes, 3);
    EXPECT_EQ(fake.devices.openHandleCount(), 0);
  }
}

TEST_F(RestoreTest, LongerImageAsksAndWritesOnlyTheTargetsSectors) {
  // The image is 52224 bytes, 102 sectors, against a target of 51200: the last 1024 bytes have
  // nowhere to go.
  const std::vector<std::uint8_t> image = testsupport::patternBytes(1, 100 * 512 + 1024);
  fake.devices.addFile("D:\\img.dskraw", image);
  fake.devices.addDevice(kDisk1, 512, 100 * 512);
  choosePage1("D:\\img.dskraw", static_cast<std::int64_t>(image.size()), "PhysicalDrive1  0 GB", 512, 100);
  // The answer has to be queued before the click, because the question is put while the click is
  // being handled.
  fake.dialogs.answers = {platform::MsgResult::Yes};
  click(form->start1);
  runToEnd();
  ASSERT_FALSE(fake.dialogs.shown.empty());
  EXPECT_EQ(fake.dialogs.shown[0].text, kBigger);
  EXPECT_EQ(fake.dialogs.shown[0].buttons, platform::MsgButtons::YesNo);
  EXPECT_EQ(bytesOf(fake.devices, kDisk1, 0, 100 * 512),
            std::vector<std::uint8_t>(image.begin(), image.begin() + 100 * 512));
  EXPECT_EQ(fake.dialogs.texts().back(), kCompleted);
}

TEST_F(RestoreTest, ShorterImageWritesOnlyItsBytesAndCompletesThere) {
  // 30 whole sectors and 100 bytes of a 31st: the rest of that sector is padded with zeros and
  // nothing beyond it is touched. The same when the chunks are read into the target's own room.
  // A volume: a disk has its ends zeroed besides (see DiskStartLastTest).
  constexpr const char* kVolume = "\\\\.\\E:";
  for (const bool room : {false, true}) {
    SCOPED_TRACE(room ? "read into the target's room" : "read into the job's buffer");
    fake.dialogs.shown.clear();
    // The image is 15460 bytes: 30 sectors take 15360, and the last 100 fall into sector 30,
    // counted from zero.
    const std::vector<std::uint8_t> image = testsupport::patternBytes(2, 30 * 512 + 100);
    fake.devices.addFile("D:\\img.dskraw", image);
    fake::Medium& disk = fake.devices.addDevice(kVolume, 512, 200 * 512);
    disk.diskNumber = 2;
    disk.offersRoom = room;
    // What the volume held before the job is kept, since the untouched part can only be checked
    // against it.
    const std::vector<std::uint8_t> before = bytesOf(fake.devices, kVolume, 0, 200 * 512);
    choosePage1("D:\\img.dskraw", static_cast<std::int64_t>(image.size()), "E: DATA", 512, 200);
    fake.dialogs.answers = {platform::MsgResult::Yes};
    click(form->start1);
    runToEnd();
    EXPECT_EQ(fake.dialogs.shown.at(0).text, kSmaller);
    EXPECT_EQ(fake.dialogs.texts().back(), kCompleted);
    const std::vector<std::uint8_t> after = bytesOf(fake.devices, kVolume, 0, 200 * 512);
    std::vector<std::uint8_t> expected = image;
    // Growing the image to 15872 bytes adds 412 zeros, the padding of the 31st sector. The
    // remaining 169 sectors are then taken from the earlier contents.
    expected.resize(31 * 512, 0);
    expected.insert(expected.end(), before.begin() + 31 * 512, before.end());
    EXPECT_EQ(after, expected);
    // With room offered, each write must have come from it; without, none may. This keeps the two
    // rounds from silently testing the same path.
    EXPECT_EQ(disk.roomWrites, room ? static_cast<int>(disk.writes.size()) : 0);
  }
}

TEST_F(RestoreTest, NoToTheSizeQuestionTouchesNothing) {
  fake.devices.addFile("D:\\img.dskraw", testsupport::patternBytes(3, 512));
  fake.devices.addDevice(kDisk1, 512, 100 * 512);
  choosePage1("D:\\img.dskraw", 512, "PhysicalDrive1  0 GB", 512, 100);
  fake.dialogs.answers = {platform::MsgResult::No};
  click(form->start1);
  // The question comes before anything is opened, so a No leaves not even a handle to close. The
  // worker never starts, which is why this test does not run to the end.
  EXPECT_TRUE(fake.devices.opens().empty());
  EXPECT_FALSE(form->jobrunning);
  EXPECT_FALSE(form->thread1.Active());
  EXPECT_TRUE(form->start1.Enabled.get());
}

TEST_F(RestoreTest, DiskTargetLocksAndDismountsExactlyItsVolumesInLetterOrder) {
  const std::vector<std::uint8_t> image = testsupport::patternBytes(4, 100 * 512);
  fake.devices.addFile("D:\\img.dskraw", image);  // the image's own volume is a file path here
  fake::Medium& disk = fake.devices.addDevice(kDisk1, 512, 100 * 512);
  // F is added before D, so the order in which the volumes are opened cannot come from the order
  // in which they were added.
  fake::Medium& f = fake.devices.addDevice("\\\\.\\F:", 512, 60 * 512);
  f.diskNumber = 1;
  fake::Medium& c = fake.devices.addDevice("\\\\.\\C:", 512, 60 * 512);
  c.diskNumber = 0;
  fake::Medium& d = fake.devices.addDevice("\\\\.\\D:", 512, 40 * 512);
  d.diskNumber = 1;
  fake::Medium& l = fake.devices.addDevice("\\\\.\\L:", 512, 40 * 512);
  l.diskNumber = 11;  // "11" is not "1"
  choosePage1("D:\\img.dskraw", static_cast<std::int64_t>(image.size()), "PhysicalDrive1  0 GB", 512, 100);
  // The gate must exist before the click. It holds the worker in mid-job, the only time at which
  // the locks can be seen, as the end of the job releases them.
  RunGate gate(form->thread1);
  click(form->start1);
  // While the job runs, the disk and exactly its volumes are locked; the volumes are offline.
  EXPECT_TRUE(disk.locked);
  EXPECT_TRUE(d.locked);
  EXPECT_TRUE(f.locked);
  EXPECT_FALSE(c.locked);
  EXPECT_FALSE(l.locked);
  EXPECT_EQ(d.dismounts, 1);
  EXPECT_EQ(f.dismounts, 1);
  EXPECT_EQ(c.dismounts, 0);
  EXPECT_EQ(l.dismounts, 0);
  // C was opened to learn which disk it lies on, and must be closed again at once because it is
  // not on the target.
  EXPECT_EQ(c.openHandles, 0);
  std::vector<std::string> volumeOpens;
  for (const auto& open : fake.devices.opens()) {
    // A volume name such as \\.\D: is six characters with the colon last, which leaves out the
    // disk and the image's path.
    if (open.name.size() == 6 && open.name[5] == ':') {
      volumeOpens.push_back(open.name);
      EXPECT_EQ(open.mode, platform::OpenMode::ReadWriteShared);
    }
  }
  // Only four volumes exist, yet 26 opens are expected: each letter from A to Z is tried, and the
  // attempts that find nothing are recorded too.
  ASSERT_EQ(volumeOpens.size(), 26u);
  EXPECT_TRUE(std::is_sorted(volumeOpens.begin(), volumeOpens.end()));
  // One handle each for D and F; they stay open for the whole job, because closing a volume's
  // handle gives up its lock.
  ASSERT_EQ(form->CopyJob.lockhandles.size(), 2u);
  // The worker is let go first, or waiting for the end of the job would not return.
  gate.open();
  runToEnd();
  EXPECT_EQ(bytesOf(fake.devices, kDisk1, 0, image.size()), image);
  EXPECT_FALSE(disk.locked);
  EXPECT_FALSE(d.locked);
  EXPECT_FALSE(f.locked);
  EXPECT_EQ(fake.devices.openHandleCount(), 0);
}

TEST_F(RestoreTest, VolumeTargetIsLockedAndDismounted) {
  // More than one chunk: the gate holds the worker after its first, before the job's end
  // releases the lock.
  const std::vector<std::uint8_t> image = testsupport::patternBytes(5, 200 * 512);
  fake.devices.addFile("C:\\img.dskraw", image);
  fake::Medium& e = fake.devices.addDevice("\\\\.\\E:", 512, 200 * 512);
  e.diskNumber = 0;
  choosePage1("C:\\img.dskraw", static_cast<std::int64_t>(image.size()), "E: DATA", 512, 200);
  RunGate gate(form->thread1);
  click(form->start1);
  EXPECT_TRUE(e.locked);
  EXPECT_EQ(e.dismounts, 1);
  // A volume target is locked through the handle it is written with. The list is for the volumes
  // of a disk target, so it stays empty here.
  EXPECT_TRUE(form->CopyJob.lockhandles.empty());
  gate.open();
  runToEnd();
  EXPECT_FALSE(e.locked);
  EXPECT_EQ(bytesOf(fake.devices, "\\\\.\\E:", 0, image.size()), image);
  // Only the image and the volume were opened.
  ASSERT_EQ(fake.devices.opens().size(), 2u);
  EXPECT_EQ(fake.devices.opens()[0].name, "C:\\img.dskraw");
  EXPECT_EQ(fake.devices.opens()[0].mode, platform::OpenMode::ReadImage);
  EXPECT_EQ(fake.devices.opens()[1].name, "\\\\.\\E:");
  // The page is back at rest.
  EXPECT_EQ(form->drive1.Text.get(), "Select Partition:");
  EXPECT_EQ(form->image1.Text.get(), "*.dskraw");
  EXPECT_EQ(form->imagesizebyte1.Caption.get(), "000000000000000");
  EXPECT_EQ(form->imagesize1.Caption.get(), "00000");
  EXPECT_TRUE(form->browse1.Enabled.get());
  EXPECT_TRUE(form->refresh1.Enabled.get());
  // With the choices cleared there is nothing to start, so the button is off, unlike after a
  // refusal, where the choices remain.
  EXPECT_FALSE(form->start1.Enabled.get());
}

TEST_F(RestoreTest, RefusedLockDoesNotStopTheJob) {
  const std::vector<std::uint8_t> image = testsupport::patternBytes(6, 512);
  fake.devices.addFile("C:\\img.dskraw", image);
  fake::Medium& e = fake.devices.addDevice("\\\\.\\E:", 512, 512);
  // The lock fails, but refuseUnlocked is not set here as it is in the next test, so the job goes
  // on, still dismounts the volume and writes it.
  e.faults.push_back({fake::Op::Lock, fake::kErrorAccessDenied});
  choosePage1("C:\\img.dskraw", 512, "E: DATA", 512, 1);
  click(form->start1);
  runToEnd();
  EXPECT_EQ(e.dismounts, 1);
  EXPECT_EQ(bytesOf(fake.devices, "\\\\.\\E:", 0, 512), image);
  EXPECT_EQ(fake.dialogs.texts().back(), kCompleted);
}

// Where the platform can tell (Windows), a target that cannot be taken wholly offline, or the
// disk of the running system, is refused before a byte is written: the system's (or the
// platform's own) text shows, every handle closes and the page stays ready for another try.
TEST_F(RestoreTest, PlatformsRefusalOfTheTargetStartsNothingAndWritesNothing) {
  const std::vector<std::uint8_t> image = testsupport::patternBytes(7, 40 * 512);
  fake.devices.addFile("C:\\img.dskraw", image);
  // With this set, a volume that cannot be locked refuses the job. Disk 0 is made the system's, to
  // be refused for that reason alone.
  fake.devices.refuseUnlocked = true;
  fake.devices.systemDisk = 0;
  fake::Medium& disk0 = fake.devices.addDevice("\\\\.\\PhysicalDrive0", 512, 40 * 512);
  fake::Medium& disk1 = fake.devices.addDevice(kDisk1, 512, 40 * 512);
  fake::Medium& d = fake.devices.addDevice("\\\\.\\D:", 512, 20 * 512);
  d.diskNumber = 1;
  fake::Medium& e = fake.devices.addDevice("\\\\.\\E:", 512, 20 * 512);
  e.diskNumber = 1;
  // E lies on disk 1 and will not lock, which must block both the volume itself and the whole
  // disk, although D on the same disk locks.
  e.faults.push_back({fake::Op::Lock, fake::kErrorAccessDenied});
  const std::vector<std::uint8_t> before0 = bytesOf(fake.devices, "\\\\.\\PhysicalDrive0", 0, 40 * 512);
  const std::vector<std::uint8_t> before1 = bytesOf(fake.devices, kDisk1, 0, 40 * 512);
  const std::vector<std::uint8_t> beforeE = bytesOf(fake.devices, "\\\\.\\E:", 0, 20 * 512);
  const struct {
    const char* entry;
    std::int64_t sectors;
    platform::ErrorCode refusal;
  } cases[] = {{"PhysicalDrive0  0 GB", 40, platform::kErrorSystemDisk},
               {"PhysicalDrive1  0 GB", 40, platform::kErrorVolumeInUse},
               {"E: DATA", 20, platform::kErrorVolumeInUse}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    fake.dialogs.shown.clear();
    choosePage1("C:\\img.dskraw", static_cast<std::int64_t>(image.size()), c.entry, 512, c.sectors);
    // Only the last case needs the Yes: E has 20 sectors for an image of 40, so the size question
    // comes first. Both disks match the image in size.
    fake.dialogs.answers = {platform::MsgResult::Yes};
    click(form->start1);
    // The last text is compared because in the case of E the size question stands before the
    // refusal.
    EXPECT_EQ(fake.dialogs.texts().back(), fake.devices.systemMessage(c.refusal));
    EXPECT_FALSE(form->jobrunning);
    EXPECT_FALSE(form->thread1.Active());
    EXPECT_TRUE(form->start1.Enabled.get());
    EXPECT_EQ(fake.devices.openHandleCount(), 0);
  }
  // D comes before E and its lock succeeds, so a zero here means that all locks are taken before
  // the first dismount.
  EXPECT_EQ(d.dismounts, 0) << "a disk is taken offline whole or not at all";
  EXPECT_FALSE(d.locked);
  EXPECT_EQ(disk0.flushes + disk1.flushes + e.flushes, 0);
  EXPECT_EQ(bytesOf(fake.devices, "\\\\.\\PhysicalDrive0", 0, 40 * 512), before0);
  EXPECT_EQ(bytesOf(fake.devices, kDisk1, 0, 40 * 512), before1);
  EXPECT_EQ(bytesOf(fake.devices, "\\\\.\\E:", 0, 20 * 512), beforeE);

  // Once the volume lets go, the same disk restores.
  const int eDismounts = e.dismounts;
  // Only the lock fault goes; refuseUnlocked stays set, so the restore that follows shows that the
  // refusal hung on the lock alone.
  e.faults.clear();
  fake.dialogs.shown.clear();
  choosePage1("C:\\img.dskraw", 40 * 512, "PhysicalDrive1  0 GB", 512, 40);
  click(form->start1);
  runToEnd();
  EXPECT_EQ(fake.dialogs.texts(), std::vector<std::string>{kCompleted});
  EXPECT_EQ(bytesOf(fake.devices, kDisk1, 0, image.size()), image);
  EXPECT_EQ(d.dismounts, 1);
  // Only the increase is checked, so the count from the earlier attempts does not matter.
  EXPECT_EQ(e.dismounts, eDismounts + 1);
}

}  // namespace
