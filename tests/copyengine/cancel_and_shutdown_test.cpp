// SPDX-License-Identifier: GPL-3.0-or-later
// Cancel, a close request during a job, and "When complete: Shut down" at every way a job ends.
#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "support/copy_fixture.h"

namespace {

using testsupport::bytesOf;
using testsupport::CopyFixture;
using testsupport::kCompleted;
using testsupport::kDisk1;
using testsupport::RunGate;

constexpr const char* kCancelQuestion = "Are you sure to Cancel? (Click Yes to Cancel, click No to Continue)";

class CancelTest : public CopyFixture {
 protected:
  // A save of 300 sectors held after its first chunk.
  void startHeldSave(RunGate& gate) {
    fake.devices.addDevice(kDisk1, 512, 300 * 512);
    choosePage0("PhysicalDrive1  0 GB", 512, 300, "D:\\a.dskraw");
    click(form->start0);
    pumpUntil([&gate]() { return gate.calls() >= 1; });
  }
};

TEST_F(CancelTest, NoOrCancelLetsTheJobGoOn) {
  for (const platform::MsgResult answer : {platform::MsgResult::No, platform::MsgResult::Cancel}) {
    fake.dialogs.shown.clear();
    fake.devices.remove(kDisk1);
    fake.devices.remove("D:\\a.dskraw");  // Save As takes no name that exists
    RunGate gate(form->thread0);
    startHeldSave(gate);
    fake.dialogs.answers = {answer};
    click(form->cancel0);
    ASSERT_FALSE(fake.dialogs.shown.empty());
    EXPECT_EQ(fake.dialogs.shown[0].text, kCancelQuestion);
    EXPECT_EQ(fake.dialogs.shown[0].buttons, platform::MsgButtons::YesNoCancel);
    EXPECT_EQ(fake.dialogs.shown[0].icon, platform::MsgIcon::Error);
    gate.open();
    runToEnd();
    EXPECT_EQ(fake.devices.find("D:\\a.dskraw")->contents(), bytesOf(fake.devices, kDisk1, 0, 300 * 512));
    EXPECT_EQ(fake.dialogs.texts(), (std::vector<std::string>{kCancelQuestion, kCompleted}));
  }
}

TEST_F(CancelTest, YesEndsAfterTheChunkInProgressAndKeepsWhatWasCopied) {
  RunGate gate(form->thread0);
  startHeldSave(gate);
  form->Timer1.fire();
  fake.dialogs.answers = {platform::MsgResult::Yes};
  click(form->cancel0);
  runToEnd();
  EXPECT_EQ(gate.calls(), 1);
  EXPECT_EQ(fake.dialogs.texts(), std::vector<std::string>{kCancelQuestion});
  EXPECT_EQ(fake.devices.find("D:\\a.dskraw")->contents(), bytesOf(fake.devices, kDisk1, 0, 80 * 512));
  EXPECT_EQ(form->drive0.Text.get(), "Select Partition:");
  EXPECT_EQ(clock(), "00:00:00");
  EXPECT_FALSE(form->jobrunning);
  EXPECT_EQ(fake.devices.openHandleCount(), 0);
  EXPECT_TRUE(shutdowns.empty());
}

TEST_F(CancelTest, YesAfterQuickChunksShowsTheLastCopiedFigureBeforeThePageResets) {
  RunGate gate(form->thread0);
  startHeldSave(gate);
  gate.allow(2);  // two more chunks, faster than progress is delivered
  pumpUntil([&gate]() { return gate.calls() >= 3; });
  fake.dialogs.answers = {platform::MsgResult::Yes};
  click(form->cancel0);
  runToEnd();
  EXPECT_EQ(fake.devices.find("D:\\a.dskraw")->contents(), bytesOf(fake.devices, kDisk1, 0, 240 * 512));
  ASSERT_GE(positions.size(), 2u);
  EXPECT_EQ(positions[positions.size() - 2], 240);
  EXPECT_EQ(positions.back(), 0);
}

TEST_F(CancelTest, CancelOfTheRestoreAndTheIsoSave) {
  fake.devices.addFile("D:\\img.dskraw", std::vector<std::uint8_t>(300 * 512, 4));
  fake.devices.addDevice(kDisk1, 512, 300 * 512);
  choosePage1("D:\\img.dskraw", 300 * 512, "PhysicalDrive1  0 GB", 512, 300);
  {
    RunGate gate(form->thread1);
    click(form->start1);
    pumpUntil([&gate]() { return gate.calls() >= 1; });
    fake.dialogs.answers = {platform::MsgResult::Yes};
    click(form->cancel1);
    runToEnd();
  }
  // A disk smaller than 1 MiB is held whole until the restore completes: cancelled, it is left
  // blank, with no partition table over a part of the image.
  EXPECT_EQ(bytesOf(fake.devices, kDisk1, 0, 300 * 512), std::vector<std::uint8_t>(300 * 512, 0));
  EXPECT_EQ(form->drive1.Text.get(), "Select Partition:");

  fake.devices.addDevice("\\\\.\\CdRom0", 2048, 100 * 2048);
  choosePage2("CdRom0  0 GB", 2048, 100, "E:\\disc.iso");
  {
    RunGate gate(form->thread2);
    click(form->start2);
    pumpUntil([&gate]() { return gate.calls() >= 1; });
    fake.dialogs.answers = {platform::MsgResult::Yes};
    click(form->cancel2);
    runToEnd();
  }
  EXPECT_EQ(fake.devices.find("E:\\disc.iso")->length, 10u * 2048);
  EXPECT_EQ(form->drive2.Text.get(), "Select Disc:");
}

// A device that stops answering holds the worker in its transfer, past any check between chunks:
// Yes to the question ends that transfer, and the job ends as cancelled, not failed.
TEST_F(CancelTest, YesEndsAJobWhoseDeviceNoLongerAnswers) {
  struct Case {
    const char* what;
    bool restore;
  };
  for (const Case& c : {Case{"a save whose source hangs", false}, Case{"a restore whose target hangs", true}}) {
    SCOPED_TRACE(c.what);
    fake.dialogs.shown.clear();
    fake.devices.remove(kDisk1);
    fake.devices.remove("D:\\a.dskraw");
    // 8 MiB: the restore's blanked ends (a MiB each) lie outside the part that hangs.
    fake::Medium& disk = fake.devices.addDevice(kDisk1, 512, 16384 * 512);
    if (c.restore) {
      fake.devices.addFile("D:\\img.dskraw", std::vector<std::uint8_t>(16384 * 512, 4));
      disk.writesHang = {4 << 20, 5 << 20};
      choosePage1("D:\\img.dskraw", 16384 * 512, "PhysicalDrive1  0 GB", 512, 16384);
      fake.dialogs.answers = {platform::MsgResult::Yes};  // the restore's question
      click(form->start1);
    } else {
      disk.readsHang = {4 << 20, 5 << 20};
      choosePage0("PhysicalDrive1  0 GB", 512, 16384, "D:\\a.dskraw");
      click(form->start0);
    }
    ASSERT_TRUE(pumpUntil([this, &disk]() {
      const std::lock_guard lock(fake.devices.mutex);
      return disk.hanging > 0;
    }));
    fake.dialogs.shown.clear();
    fake.dialogs.answers = {platform::MsgResult::Yes};
    click(c.restore ? form->cancel1 : form->cancel0);
    runToEnd();
    // Only the question: no failure, no completion.
    EXPECT_EQ(fake.dialogs.texts(), std::vector<std::string>{kCancelQuestion});
    EXPECT_FALSE(form->jobrunning);
    EXPECT_EQ(fake.devices.openHandleCount(), 0);
    EXPECT_TRUE(shutdowns.empty());
  }
}

// What the window's close does to a running job: the worker is told to stop, the job ends
// through its end handler and the clock is reset there.
TEST_F(CancelTest, CloseRequestDuringAJobEndsItThroughItsEndHandler) {
  RunGate gate(form->thread0);
  startHeldSave(gate);
  form->Timer1.fire();
  form->Close();
  EXPECT_FALSE(form->windowclosed);  // refused once: the job ends first
  runToEnd();
  EXPECT_EQ(fake.devices.find("D:\\a.dskraw")->length, 80u * 512);
  EXPECT_EQ(clock(), "00:00:00");
  EXPECT_FALSE(form->jobrunning);
  EXPECT_TRUE(fake.dialogs.texts().empty());
  EXPECT_EQ(fake.devices.openHandleCount(), 0);
}

// An end handler that runs after the window closed releases the job and touches no control.
TEST_F(CancelTest, EndAfterTheWindowClosedTouchesNoControl) {
  RunGate gate(form->thread0);
  startHeldSave(gate);
  const std::string entry = form->drive0.Text;
  form->windDown();  // the program's end: the window is gone, every worker stopped and waited for
  EXPECT_TRUE(form->windowclosed);
  EXPECT_EQ(form->drive0.Text.get(), entry);
  EXPECT_TRUE(form->cancel0.Enabled.get());  // the running state stays as it was
  EXPECT_FALSE(form->jobrunning);
  EXPECT_FALSE(form->Timer1.Enabled.get());
  EXPECT_EQ(fake.devices.openHandleCount(), 0);
}

class ShutdownTest : public CopyFixture {
 protected:
  void startSave(std::uint64_t deviceSectors, int total) {
    fake.devices.addDevice(kDisk1, 512, deviceSectors * 512);
    choosePage0("PhysicalDrive1  0 GB", 512, total, "D:\\a.dskraw");
    click(form->start0);
  }
  // Ordered once, after the page reset, the clock reset and the end of the job.
  void expectOneShutdownAfterTheReset() {
    ASSERT_EQ(shutdowns.size(), 1u);
    EXPECT_EQ(shutdowns[0].drive0, "Select Partition:");
    EXPECT_EQ(shutdowns[0].clock, "00:00:00");
    EXPECT_FALSE(shutdowns[0].jobrunning);
    EXPECT_EQ(shutdowns[0].progress, 0);
  }
};

TEST_F(ShutdownTest, TickedBeforeTheJobShutsDownWithoutTheCompletionMessage) {
  form->CheckBox1.Checked = true;
  startSave(100, 100);
  runToEnd();
  expectOneShutdownAfterTheReset();
  EXPECT_TRUE(fake.dialogs.texts().empty());
  EXPECT_EQ(fake.devices.find("D:\\a.dskraw")->length, 100u * 512);
}

TEST_F(ShutdownTest, TickedOrClearedDuringTheJobCounts) {
  RunGate gate(form->thread0);
  startSave(300, 300);
  pumpUntil([&gate]() { return gate.calls() >= 1; });
  form->CheckBox1.Checked = true;
  gate.open();
  runToEnd();
  expectOneShutdownAfterTheReset();
  EXPECT_TRUE(fake.dialogs.texts().empty());

  shutdowns.clear();
  fake.dialogs.shown.clear();
  RunGate second(form->thread0);  // holds the second job; the first gate lets it through
  choosePage0("PhysicalDrive1  0 GB", 512, 300, "D:\\b.dskraw");
  click(form->start0);
  pumpUntil([&second]() { return second.calls() >= 1; });
  form->CheckBox1.Checked = false;
  second.open();
  runToEnd();
  EXPECT_TRUE(shutdowns.empty());
  EXPECT_EQ(fake.dialogs.texts(), std::vector<std::string>{kCompleted});
}

TEST_F(ShutdownTest, TickedShutsDownAfterACancelAndAfterAFailure) {
  {
    RunGate gate(form->thread0);
    startSave(300, 300);
    pumpUntil([&gate]() { return gate.calls() >= 1; });
    form->CheckBox1.Checked = true;
    fake.dialogs.answers = {platform::MsgResult::Yes};
    click(form->cancel0);
    runToEnd();
  }
  expectOneShutdownAfterTheReset();

  shutdowns.clear();
  fake.dialogs.shown.clear();
  fake.devices.remove(kDisk1);
  fake.devices.addDevice(kDisk1, 512, 300 * 512).faults.push_back({fake::Op::Read, fake::kErrorCrc, 80 * 512});
  choosePage0("PhysicalDrive1  0 GB", 512, 300, "D:\\c.dskraw");
  click(form->start0);
  runToEnd();
  expectOneShutdownAfterTheReset();
  EXPECT_EQ(fake.dialogs.texts(), std::vector<std::string>{"Data error (cyclic redundancy check).\r\n"});
}

}  // namespace
