// SPDX-License-Identifier: GPL-3.0-or-later
// Every job keeps the machine awake from its start until its result is known, however it ends,
// and signals its end, before any message about it, when the user works in another window.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/copy_fixture.h"
#include "support/recording_fixture.h"

namespace {

using platform::MsgResult;
using testsupport::kCompleted;
using testsupport::kDisk1;
using testsupport::RunGate;

// Runs copies, burns and erases against fakes and checks the stay-awake hold and the end-of-job
// signal around them. Where a job can be held back, by a gate on its worker or by the recorder, it
// is checked in flight and then let go, cancelled or closed; the rest is checked once it has
// ended. The fakes keep both a current count of holds and a list of those taken, so a hold that is
// left over and one that is taken twice both show. The form's Active flag, set before the start,
// decides whether a signal is expected.
enum class End { Completes, Fails, CancelYes, WindowClose };

// What the user saw of a message box when it opened: how many signals had gone out and whether
// the machine was still held awake.
struct AtBox {
  std::string text;
  std::size_t notices;
  int held;
  bool operator==(const AtBox&) const = default;
};

struct CopyCase {
  const char* name;
  int page;
  End end;
  const char* summary;
  const char* body;
};

// Lets GoogleTest print a failing case by its name instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const CopyCase& c) { return out << c.name; }

class CopyJobWatchTest : public testsupport::CopyFixture, public ::testing::WithParamInterface<CopyCase> {
 protected:
  // References to the form's own controls, so one test body can drive any of the three pages; they
  // are valid only as long as the form is.
  struct Page {
    worker::TIdThreadComponent& worker;
    vcl::TButton& start;
    vcl::TButton& cancel;
  };

  // A copy of page 0, 1 or 2 whose second chunk fails when failing is set.
  Page preparePage(int page, bool failing) {
    // A restore fails reading its image: a small disk's writes are all held to the end.
    const fake::Fault fault{fake::Op::Read, fake::kErrorAccessDenied, page == 2 ? 10u * 2048 : 80u * 512};
    switch (page) {
      case 0:
        fake.devices.addDevice(kDisk1, 512, 300 * 512);
        if (failing) fake.devices.find(kDisk1)->faults.push_back(fault);
        choosePage0("PhysicalDrive1  0 GB", 512, 300, "D:\\a.dskraw");
        return {form->thread0, form->start0, form->cancel0};
      case 1:
        fake.devices.addFile("D:\\img.dskraw", std::vector<std::uint8_t>(300 * 512, 4));
        fake.devices.addDevice(kDisk1, 512, 300 * 512);
        // The fault goes on the image and not on the disk, since the image is the source here; in
        // the other two pages the device is the source.
        if (failing) fake.devices.find("D:\\img.dskraw")->faults.push_back(fault);
        choosePage1("D:\\img.dskraw", 300 * 512, "PhysicalDrive1  0 GB", 512, 300);
        return {form->thread1, form->start1, form->cancel1};
      default:
        fake.devices.addDevice("\\\\.\\CdRom0", 2048, 100 * 2048);
        if (failing) fake.devices.find("\\\\.\\CdRom0")->faults.push_back(fault);
        choosePage2("CdRom0  0 GB", 2048, 100, "E:\\disc.iso");
        return {form->thread2, form->start2, form->cancel2};
    }
  }

  void recordBoxes() {
    // The counts are copied while the box is open because the order of signal, release and box
    // can't be told from the final state. Question boxes are recorded too, not only results.
    fake.dialogs.whileOpen = [this](const fake::ShownMessage& box) {
      boxes.push_back({box.text, fake.doneSignal.notices.size(), fake.stayAwake.held});
    };
  }

  std::vector<AtBox> boxes;
};

TEST_P(CopyJobWatchTest, HeldAwakeFromStartToResultAndSignalledOnceWhileTheWindowIsNotActive) {
  const CopyCase& c = GetParam();
  const Page page = preparePage(c.page, c.end == End::Fails);
  // Set before the start: with an active window the job would end without a signal and the notice
  // checks below would fail.
  form->Active = false;
  recordBoxes();
  {
    // The gate holds the worker so that the job is surely in flight for the checks that follow;
    // without it a small copy could end first. The block keeps the gate alive until runToEnd has
    // returned.
    RunGate gate(page.worker);
    click(page.start);
    pumpUntil([&gate]() { return gate.calls() >= 1; });
    EXPECT_EQ(fake.stayAwake.held, 1);
    EXPECT_EQ(fake.stayAwake.taken, std::vector<std::string>{std::string(c.summary) + " is running"});
    EXPECT_TRUE(fake.doneSignal.notices.empty());
    switch (c.end) {
      case End::Completes:
      case End::Fails:
        gate.open();
        break;
      case End::CancelYes:
        // The answer is queued before the click, so that it is there when the question opens.
        fake.dialogs.answers = {MsgResult::Yes};
        click(page.cancel);
        break;
      case End::WindowClose:
        form->Close();
        break;
    }
    runToEnd();
  }
  EXPECT_EQ(fake.stayAwake.held, 0);
  // Still one entry after the end: the job kept a single hold and did not release it and take
  // another on the way.
  EXPECT_EQ(fake.stayAwake.taken.size(), 1u);
  ASSERT_EQ(fake.doneSignal.notices.size(), 1u);
  EXPECT_EQ(fake.doneSignal.notices[0].summary, c.summary);
  EXPECT_EQ(fake.doneSignal.notices[0].body, c.body);
  // A cancel or a close counts as not succeeded, just like a failure; only the body text tells
  // them apart.
  EXPECT_EQ(fake.doneSignal.notices[0].succeeded, c.end == End::Completes);
  // The result's own box comes after the signal, with the machine free to sleep while it waits.
  if (c.end == End::Completes) {
    // Exactly one box, opened with one signal already out and no hold left. The cancelled and
    // closed cases make no claim about their boxes.
    EXPECT_EQ(boxes, (std::vector<AtBox>{{kCompleted, 1, 0}}));
  } else if (c.end == End::Fails) {
    EXPECT_EQ(boxes, (std::vector<AtBox>{{"Access is denied.\r\n", 1, 0}}));
  }
}

constexpr const char* kSave = "Save Disk/Partition to Image";
constexpr const char* kRestore = "Save Image to Disk/Partition";
constexpr const char* kIsoSave = "Save CD/DVD/BD to ISO Image";

// Three pages times four ends give twelve rows. The name becomes part of the test's name, so it
// must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    EveryCopyEveryEnd, CopyJobWatchTest,
    ::testing::Values(CopyCase{"SaveCompletes", 0, End::Completes, kSave, "Completed successfully."},
                      CopyCase{"SaveFails", 0, End::Fails, kSave, "Failed: Access is denied."},
                      CopyCase{"SaveCancelled", 0, End::CancelYes, kSave, "Cancelled."},
                      CopyCase{"SaveClosed", 0, End::WindowClose, kSave, "Cancelled."},
                      CopyCase{"RestoreCompletes", 1, End::Completes, kRestore, "Completed successfully."},
                      CopyCase{"RestoreFails", 1, End::Fails, kRestore, "Failed: Access is denied."},
                      CopyCase{"RestoreCancelled", 1, End::CancelYes, kRestore, "Cancelled."},
                      CopyCase{"RestoreClosed", 1, End::WindowClose, kRestore, "Cancelled."},
                      CopyCase{"IsoSaveCompletes", 2, End::Completes, kIsoSave, "Completed successfully."},
                      CopyCase{"IsoSaveFails", 2, End::Fails, kIsoSave, "Failed: Access is denied."},
                      CopyCase{"IsoSaveCancelled", 2, End::CancelYes, kIsoSave, "Cancelled."},
                      CopyCase{"IsoSaveClosed", 2, End::WindowClose, kIsoSave, "Cancelled."}),
    [](const ::testing::TestParamInfo<CopyCase>& p) { return std::string(p.param.name); });

class JobWatchTest : public testsupport::CopyFixture {};

TEST_F(JobWatchTest, TheActiveWindowGetsNoSignalButTheMachineIsStillHeldAwake) {
  fake.devices.addDevice(kDisk1, 512, 300 * 512);
  choosePage0("PhysicalDrive1  0 GB", 512, 300, "D:\\a.dskraw");
  // The opposite of the other tests in this file: the hold must not depend on the window's state,
  // while the signal must.
  form->Active = true;
  RunGate gate(form->thread0);
  click(form->start0);
  pumpUntil([&gate]() { return gate.calls() >= 1; });
  EXPECT_EQ(fake.stayAwake.held, 1);
  gate.open();
  runToEnd();
  EXPECT_EQ(fake.stayAwake.held, 0);
  EXPECT_TRUE(fake.doneSignal.notices.empty());
  EXPECT_EQ(fake.dialogs.texts(), std::vector<std::string>{kCompleted});
}

TEST_F(JobWatchTest, QuestionsAnsweredNoAndAJobAfterAJob) {
  // The size question of a restore answered No: no job, nothing held, nothing signalled.
  fake.devices.addFile("D:\\img.dskraw", std::vector<std::uint8_t>(200 * 512, 4));
  fake.devices.addDevice(kDisk1, 512, 300 * 512);
  // The image has 200 * 512 = 102400 bytes and the disk 300 * 512 = 153600; this difference is
  // what brings up the size question.
  choosePage1("D:\\img.dskraw", 200 * 512, "PhysicalDrive1  0 GB", 512, 300);
  form->Active = false;
  fake.dialogs.answers = {MsgResult::No};
  click(form->start1);
  EXPECT_FALSE(form->thread1.Active());
  EXPECT_TRUE(fake.stayAwake.taken.empty());

  // Cancel answered No: the save goes on, held, to its completion; then a second save.
  for (int job = 1; job <= 2; ++job) {
    // Removes the image that the first save left, so both rounds start without a target file.
    fake.devices.remove("D:\\a.dskraw");
    choosePage0("PhysicalDrive1  0 GB", 512, 300, "D:\\a.dskraw");
    RunGate gate(form->thread0);
    click(form->start0);
    pumpUntil([&gate]() { return gate.calls() >= 1; });
    fake.dialogs.answers = {MsgResult::No};
    click(form->cancel0);
    // The No must leave the hold in place, as the job is still running behind the gate.
    EXPECT_EQ(fake.stayAwake.held, 1);
    gate.open();
    runToEnd();
    EXPECT_EQ(fake.stayAwake.held, 0);
    EXPECT_EQ(fake.stayAwake.taken.size(), static_cast<std::size_t>(job));
    // The lists grow over the whole test, so round 1 expects one entry and round 2 expects two. A
    // signal sent for the declined restore would already make round 1 fail.
    ASSERT_EQ(fake.doneSignal.notices.size(), static_cast<std::size_t>(job));
    EXPECT_EQ(fake.doneSignal.notices.back().body, "Completed successfully.");
  }
}

enum class RecordingJob { Burn, Erase };

struct RecordingCase {
  const char* name;
  RecordingJob job;
  // With Hold the job waits inside the recorder until it is released or stopped; closeWindow is
  // looked at only for this outcome.
  fake::Outcome outcome;
  bool closeWindow;  // a close of the window during the job
  const char* body;
};

std::ostream& operator<<(std::ostream& out, const RecordingCase& c) { return out << c.name; }

class RecordingJobWatchTest : public testsupport::RecordingFixture,
                              public ::testing::WithParamInterface<RecordingCase> {};

TEST_P(RecordingJobWatchTest, HeldAwakeForTheJobAndItsEndSignalled) {
  const RecordingCase& c = GetParam();
  addRecorder(1000, 1000);
  // Both outcomes are set, so the same setup serves a burn and an erase.
  drive().writeOutcome = drive().eraseOutcome = c.outcome;
  createAndShow();
  form->TabControl1.userSelect(3);
  form->drive3.userPick(0);
  form->image3.Text = "/isos/a.iso";
  form->imagesizebyte3.Caption = "2048";
  form->Active = false;
  const bool burn = c.job == RecordingJob::Burn;
  const std::string summary = burn ? "Burn ISO Image to CD/DVD/BD" : "Erase Disc";
  if (burn) {
    form->start3Click(&form->start3);
  } else {
    form->erase3Click(&form->erase3);
  }
  // Only a held job can be checked midway. A failing one may be over by now, so its hold is proved
  // afterwards by the list of holds taken.
  if (c.outcome == fake::Outcome::Hold) {
    // Waits until the job has reached the recorder; a release or close before that would race with
    // its start. The assertion ends the test if the job never gets there.
    ASSERT_TRUE(fake.recording.waitUntilHeld());
    EXPECT_EQ(fake.stayAwake.held, 1);
    if (c.closeWindow) {
      // No release follows on this path: the close itself has to end the held job, which then
      // reports "Cancelled."
      form->Close();
    } else {
      fake.recording.release();
    }
  }
  waitForJobEnd();
  EXPECT_EQ(fake.stayAwake.taken, std::vector<std::string>{summary + " is running"});
  EXPECT_EQ(fake.stayAwake.held, 0);
  ASSERT_EQ(fake.doneSignal.notices.size(), 1u);
  EXPECT_EQ(fake.doneSignal.notices[0].summary, summary);
  EXPECT_EQ(fake.doneSignal.notices[0].body, c.body);
  // The expected flag is derived from the body, so a row can't contradict itself: "Cancelled." and
  // the "Failed: " texts both expect false.
  EXPECT_EQ(fake.doneSignal.notices[0].succeeded, std::string(c.body) == "Completed successfully.");
}

INSTANTIATE_TEST_SUITE_P(BurnAndErase, RecordingJobWatchTest,
                         ::testing::Values(RecordingCase{"BurnDone", RecordingJob::Burn, fake::Outcome::Hold, false,
                                                         "Completed successfully."},
                                           RecordingCase{"BurnFails", RecordingJob::Burn, fake::Outcome::Failure, false,
                                                         "Failed: The media is not writable."},
                                           RecordingCase{"BurnStoppedByClose", RecordingJob::Burn, fake::Outcome::Hold,
                                                         true, "Cancelled."},
                                           RecordingCase{"EraseDone", RecordingJob::Erase, fake::Outcome::Hold, false,
                                                         "Completed successfully."},
                                           RecordingCase{"EraseFails", RecordingJob::Erase, fake::Outcome::Failure,
                                                         false, "Failed: The media is not writable."}),
                         [](const ::testing::TestParamInfo<RecordingCase>& p) { return std::string(p.param.name); });

}  // namespace
