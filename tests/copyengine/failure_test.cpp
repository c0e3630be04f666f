// SPDX-License-Identifier: GPL-3.0-or-later
// Every way a copy can fail: it shows the system's text, never the completion message, and
// leaves nothing open; a job that cannot start touches nothing.
#include <gtest/gtest.h>

#include "support/copy_fixture.h"

namespace {

using testsupport::bytesOf;
using testsupport::CopyFixture;
using testsupport::kCompleted;
using testsupport::kDisk1;
using testsupport::RunGate;

constexpr const char* kNotFound = "The system cannot find the file specified.\r\n";
constexpr const char* kAccessDenied = "Access is denied.\r\n";

class FailureTest : public CopyFixture {
 protected:
  // The one box shown is the error's, and the page and the job are as before the click.
  void expectRefusedStart(const std::string& text, vcl::TButton& start) {
    ASSERT_EQ(fake.dialogs.shown.size(), 1u);
    EXPECT_EQ(fake.dialogs.shown[0].text, text);
    EXPECT_EQ(fake.dialogs.shown[0].caption, "Sektoro");
    EXPECT_EQ(fake.dialogs.shown[0].icon, platform::MsgIcon::Error);
    EXPECT_FALSE(anyWorkerActive());
    EXPECT_FALSE(form->jobrunning);
    EXPECT_FALSE(form->Timer1.Enabled.get());
    EXPECT_TRUE(start.Enabled.get());
    EXPECT_TRUE(form->TabControl1.Enabled.get());
    EXPECT_EQ(fake.devices.openHandleCount(), 0);
    EXPECT_FALSE(form->CopyJob.devicehandle);
    EXPECT_FALSE(form->CopyJob.imagehandle);
  }
  // The job ended on its failure: the error's box, no completion, the page back at rest.
  void expectFailedJob(const std::string& text) {
    EXPECT_EQ(fake.dialogs.texts(), std::vector<std::string>{text});
    ASSERT_FALSE(fake.dialogs.shown.empty());
    EXPECT_EQ(fake.dialogs.shown[0].caption, "Sektoro");
    EXPECT_EQ(fake.dialogs.shown[0].icon, platform::MsgIcon::Error);
    EXPECT_FALSE(form->jobrunning);
    EXPECT_EQ(clock(), "00:00:00");
    EXPECT_FALSE(form->Timer1.Enabled.get());
    EXPECT_EQ(form->progresbar.Position.get(), 0);
    EXPECT_TRUE(form->TabControl1.Enabled.get());
    EXPECT_EQ(fake.devices.openHandleCount(), 0);
  }
};

TEST_F(FailureTest, SaveWhoseDeviceDoesNotOpenCreatesNothing) {
  fake.devices.addDevice(kDisk1, 512, 100 * 512);
  choosePage0("PhysicalDrive1  0 GB", 512, 100, "D:\\a.dskraw");
  const std::string entry = form->drive0.Text;
  fake.devices.openFaults[kDisk1] = fake::kErrorAccessDenied;  // taken since it was listed
  click(form->start0);
  expectRefusedStart(kAccessDenied, form->start0);
  EXPECT_TRUE(fake.devices.created().empty());
  EXPECT_EQ(form->drive0.Text.get(), entry);
  EXPECT_EQ(form->image0.Text.get(), "D:\\a.dskraw");
}

TEST_F(FailureTest, SaveWhoseFileCannotBeCreatedOrOpenedClosesTheDevice) {
  fake.devices.addDevice(kDisk1, 512, 100 * 512);
  choosePage0("PhysicalDrive1  0 GB", 512, 100, "D:\\ro.dskraw");
  // A folder that takes no new file.
  fake.devices.addPlace("D:\\ro.dskraw").faults.push_back({fake::Op::Create, fake::kErrorAccessDenied});
  click(form->start0);
  expectRefusedStart(kAccessDenied, form->start0);

  // A file of that name appeared after Save As accepted it: it is never replaced.
  fake.dialogs.shown.clear();
  choosePage0("PhysicalDrive1  0 GB", 512, 100, "D:\\late.dskraw");
  fake.devices.addFile("D:\\late.dskraw", {1, 2, 3});
  click(form->start0);
  expectRefusedStart("File name exists!", form->start0);
  EXPECT_EQ(fake.devices.find("D:\\late.dskraw")->contents(), (std::vector<std::uint8_t>{1, 2, 3}));

  fake.dialogs.shown.clear();
  fake.devices.openFaults["D:\\locked.dskraw"] = fake::kErrorAccessDenied;
  choosePage0("PhysicalDrive1  0 GB", 512, 100, "D:\\locked.dskraw");
  click(form->start0);
  expectRefusedStart(kAccessDenied, form->start0);
}

TEST_F(FailureTest, IsoSaveWhoseDriveDoesNotOpenCreatesNothing) {
  fake.devices.addDevice("\\\\.\\CdRom0", 2048, 100 * 2048);
  choosePage2("CdRom0  0 GB", 2048, 100, "E:\\disc.iso");
  fake.devices.remove("\\\\.\\CdRom0");  // gone since it was listed
  click(form->start2);
  expectRefusedStart(kNotFound, form->start2);
  EXPECT_TRUE(fake.devices.created().empty());
}

TEST_F(FailureTest, RestoreWhoseImageDoesNotOpenLeavesTheTargetAlone) {
  fake::Medium& e = fake.devices.addDevice("\\\\.\\E:", 512, 100 * 512);
  fake.devices.addFile("D:\\gone.dskraw", std::vector<std::uint8_t>(100 * 512, 1));
  choosePage1("D:\\gone.dskraw", 100 * 512, "E: DATA", 512, 100);
  fake.devices.remove("D:\\gone.dskraw");  // deleted since Browse measured it
  click(form->start1);
  expectRefusedStart(kNotFound, form->start1);
  EXPECT_EQ(e.dismounts, 0);
  EXPECT_EQ(fake.devices.opens().size(), 1u);
}

TEST_F(FailureTest, RestoreWhoseTargetDoesNotOpenClosesTheImage) {
  fake.devices.addFile("D:\\img.dskraw", std::vector<std::uint8_t>(512, 7));
  fake.devices.addDevice("\\\\.\\PhysicalDrive4", 512, 512);
  choosePage1("D:\\img.dskraw", 512, "PhysicalDrive4  0 GB", 512, 1);
  fake.devices.remove("\\\\.\\PhysicalDrive4");  // unplugged since it was listed
  click(form->start1);
  expectRefusedStart(kNotFound, form->start1);
  EXPECT_EQ(fake.devices.opens().size(), 2u);
}

// Every figure is parsed before anything is opened, created or dismounted.
TEST_F(FailureTest, FigureThatIsNoIntegerTouchesNothing) {
  fake.devices.addDevice(kDisk1, 512, 100 * 512);
  fake::Medium& e = fake.devices.addDevice("\\\\.\\E:", 512, 100 * 512);
  fake.devices.addDevice("\\\\.\\CdRom0", 2048, 100 * 2048);
  fake.devices.addFile("D:\\img.dskraw", std::vector<std::uint8_t>(512, 1));
  const struct {
    const char* sectorSize;
    const char* total;
    const char* bad;
  } cases[] = {{"512", "9223372036854775808", "9223372036854775808"},
               {"512", "1e12", "1e12"},
               {"2147483648", "100", "2147483648"},
               {"5x2", "100", "5x2"},
               {"", "100", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.sectorSize) + " " + c.total);
    const std::string expected = std::string("'") + c.bad + "' is not a valid integer value.";
    for (int page = 0; page < 3; ++page) {
      // The lists never show such figures: the captions are written as no click can, to show
      // that the preparation still parses before it touches anything.
      fake.dialogs.shown.clear();
      if (page == 0) {
        choosePage0("PhysicalDrive1  0 GB", 512, 100, "D:\\new.dskraw");
        form->bytepersector0.Caption = c.sectorSize;
        form->sectors0.Caption = c.total;
        click(form->start0);
      } else if (page == 1) {
        choosePage1("D:\\img.dskraw", 512, "E: DATA", 512, 100);
        form->bytepersector1.Caption = c.sectorSize;
        form->sectors1.Caption = c.total;
        fake.dialogs.answers = {platform::MsgResult::Yes};
        click(form->start1);
        fake.dialogs.shown.erase(fake.dialogs.shown.begin());  // the size question
      } else {
        choosePage2("CdRom0  0 GB", 2048, 100, "E:\\new.iso");
        form->bytepersector2.Caption = c.sectorSize;
        form->sectors2.Caption = c.total;
        click(form->start2);
      }
      expectRefusedStart(expected, page == 0 ? form->start0 : page == 1 ? form->start1 : form->start2);
    }
  }
  EXPECT_TRUE(fake.devices.opens().empty());
  EXPECT_TRUE(fake.devices.created().empty());
  EXPECT_EQ(e.dismounts, 0);
}

TEST_F(FailureTest, ReadErrorDuringASaveStopsTheJob) {
  fake::Medium& disk = fake.devices.addDevice(kDisk1, 512, 300 * 512);
  disk.faults.push_back({fake::Op::Read, fake::kErrorCrc, 160 * 512});
  choosePage0("PhysicalDrive1  0 GB", 512, 300, "D:\\a.dskraw");
  click(form->start0);
  runToEnd();
  expectFailedJob("Data error (cyclic redundancy check).\r\n");
  // The chunks before the bad one are in the file; the failed one is not counted.
  EXPECT_EQ(fake.devices.find("D:\\a.dskraw")->contents(), bytesOf(fake.devices, kDisk1, 0, 160 * 512));
  ASSERT_GE(positions.size(), 2u);
  EXPECT_EQ(positions[positions.size() - 2], 160);
  EXPECT_EQ(form->drive0.Text.get(), "Select Partition:");
}

TEST_F(FailureTest, ReadErrorDuringAnIsoSaveStopsTheJob) {
  fake::Medium& disc = fake.devices.addDevice("\\\\.\\CdRom0", 2048, 100 * 2048);
  disc.faults.push_back({fake::Op::Read, fake::kErrorReadFault, 20 * 2048});
  choosePage2("CdRom0  0 GB", 2048, 100, "E:\\disc.iso");
  click(form->start2);
  runToEnd();
  expectFailedJob("The system cannot read from the specified device.\r\n");
  EXPECT_EQ(fake.devices.find("E:\\disc.iso")->length, 20u * 2048);
}

// The ISO save's side of the fault matrix the loop-device tests run for saves and restores (no
// optical drive is there): a write that fails, an image that runs out of room, a flush that fails.
TEST_F(FailureTest, AnIsoSaveWhoseImageCannotBeWrittenOrStoredFails) {
  const struct {
    const char* what;
    fake::Op op;
    platform::ErrorCode code;
    std::uint64_t capacity;
  } cases[] = {
      {"a write fails", fake::Op::Write, fake::kErrorCrc, 0},
      {"the image's folder is full", fake::Op::Write, 0, 30 * 2048},
      {"the flush fails", fake::Op::Flush, fake::kErrorCrc, 0},
  };
  fake.devices.addDevice("\\\\.\\CdRom0", 2048, 100 * 2048);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fake.devices.remove("E:\\disc.iso");
    fake.dialogs.shown.clear();
    choosePage2("CdRom0  0 GB", 2048, 100, "E:\\disc.iso");
    fake::Medium& place = fake.devices.addPlace("E:\\disc.iso");
    if (c.capacity > 0) place.capacity = c.capacity;
    if (c.code != 0) place.faults.push_back({c.op, c.code, c.op == fake::Op::Write ? std::uint64_t{40 * 2048} : 0});
    click(form->start2);
    runToEnd();
    ASSERT_FALSE(fake.dialogs.texts().empty());
    EXPECT_NE(fake.dialogs.texts().back(), kCompleted);
    EXPECT_EQ(fake.dialogs.texts().back(),
              c.code != 0 ? fake.devices.systemMessage(c.code) : "There is not enough space on the disk.\r\n");
    EXPECT_EQ(fake.devices.openHandleCount(), 0);
  }
}

TEST_F(FailureTest, DeviceEndingBeforeTheTotalIsAFailure) {
  fake.devices.addDevice(kDisk1, 512, 200 * 512);
  choosePage0("PhysicalDrive1  0 GB", 512, 200, "D:\\a.dskraw");
  fake.devices.find(kDisk1)->length = 150 * 512;  // the medium shrank since it was listed
  click(form->start0);
  runToEnd();
  expectFailedJob("The device ended before all of its sectors were copied.");
}

TEST_F(FailureTest, FullDestinationDuringASaveStopsTheJob) {
  fake.devices.addDevice(kDisk1, 512, 300 * 512);
  choosePage0("PhysicalDrive1  0 GB", 512, 300, "D:\\a.dskraw");
  fake.devices.addPlace("D:\\a.dskraw").capacity = 100 * 512;
  click(form->start0);
  runToEnd();
  expectFailedJob("There is not enough space on the disk.\r\n");
}

TEST_F(FailureTest, ReadAndWriteErrorsDuringARestoreStopTheJob) {
  const struct {
    fake::Op op;
    platform::ErrorCode code;
    const char* text;
  } cases[] = {{fake::Op::Read, fake::kErrorCrc, "Data error (cyclic redundancy check).\r\n"},
               {fake::Op::Write, fake::kErrorWriteProtect, "The media is write protected.\r\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.op));
    fake.dialogs.shown.clear();
    // Past the disk's first MiB, which a disk restore writes last, and before its last, which a
    // failed restore blanks again once its body reached it.
    constexpr std::uint64_t kMiB = 1 << 20;
    constexpr std::int64_t kSectors = 3 * kMiB / 512 + 300;
    fake::Medium& image = fake.devices.addFile("D:\\img.dskraw", std::vector<std::uint8_t>(kSectors * 512, 9));
    fake::Medium& disk = fake.devices.addDevice(kDisk1, 512, kSectors * 512);
    // On a chunk's boundary past the first MiB (chunks of 80 sectors).
    constexpr std::uint64_t kFailAt = 27 * 80 * 512;
    (c.op == fake::Op::Read ? image : disk).faults.push_back({c.op, c.code, kFailAt, 2 * kMiB});
    choosePage1("D:\\img.dskraw", kSectors * 512, "PhysicalDrive1  0 GB", 512, kSectors);
    click(form->start1);
    runToEnd();
    expectFailedJob(c.text);
    EXPECT_EQ(bytesOf(fake.devices, kDisk1, kMiB, kFailAt - kMiB), std::vector<std::uint8_t>(kFailAt - kMiB, 9));
    EXPECT_NE(bytesOf(fake.devices, kDisk1, kFailAt, 512), std::vector<std::uint8_t>(512, 9));
    // The disk's start stays blank: no partition table over what is half written.
    EXPECT_EQ(bytesOf(fake.devices, kDisk1, 0, kMiB), std::vector<std::uint8_t>(kMiB, 0));
  }
}

TEST_F(FailureTest, FailedFlushOrCloseOfTheDestinationIsAFailure) {
  for (const fake::Op op : {fake::Op::Flush, fake::Op::Close}) {
    SCOPED_TRACE(static_cast<int>(op));
    fake.dialogs.shown.clear();
    fake.devices.remove("D:\\a.dskraw");  // Save As takes no name that exists
    fake.devices.addDevice(kDisk1, 512, 100 * 512);
    choosePage0("PhysicalDrive1  0 GB", 512, 100, "D:\\a.dskraw");
    RunGate gate(form->thread0);
    click(form->start0);
    pumpUntil([&gate]() { return gate.calls() >= 1; });  // the worker now waits in the gate
    fake.devices.find("D:\\a.dskraw")->faults.push_back({op, fake::kErrorDiskFull});
    gate.open();
    runToEnd();
    expectFailedJob("There is not enough space on the disk.\r\n");
  }
}

TEST_F(FailureTest, FailedFlushOfARestoreTargetIsAFailure) {
  fake.devices.addFile("D:\\img.dskraw", std::vector<std::uint8_t>(100 * 512, 3));
  fake.devices.addDevice(kDisk1, 512, 100 * 512).faults.push_back({fake::Op::Flush, fake::kErrorWriteProtect});
  choosePage1("D:\\img.dskraw", 100 * 512, "PhysicalDrive1  0 GB", 512, 100);
  click(form->start1);
  runToEnd();
  expectFailedJob("The media is write protected.\r\n");
}

}  // namespace
