// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "recording/outcome_text.h"
#include "support/recording_fixture.h"

namespace {

using platform::MsgButtons;
using platform::MsgResult;

constexpr const char* kIso = "/isos/debian.iso";
constexpr std::int64_t kFreeSectors = 2295104;
constexpr std::int64_t kFreeBytes = kFreeSectors * 2048;

class BurnTest : public testsupport::RecordingFixture {
 protected:
  void SetUp() override {
    addRecorder(static_cast<std::int32_t>(kFreeSectors), static_cast<std::int32_t>(kFreeSectors));
  }

  // Shows the window, picks the blank disc and takes an ISO file of isoBytes, as the file choice
  // does.
  void choose(std::int64_t isoBytes) {
    createAndShow();
    form->TabControl1.userSelect(3);
    form->drive3.userPick(0);
    form->image3.Text = kIso;
    form->imagesizebyte3.Caption = std::to_string(isoBytes);
  }

  void expectPageReset() {
    expectDiscChoiceCleared();
    EXPECT_FALSE(form->start3.Enabled);
    EXPECT_FALSE(form->cancel3.Enabled);
    EXPECT_TRUE(form->TabControl1.Enabled);
    EXPECT_TRUE(form->browse3.Enabled);
    EXPECT_TRUE(form->refresh3.Enabled);
    EXPECT_EQ(form->progresbar.Style.get(), vcl::TProgressBarStyle::pbstNormal);
    EXPECT_FALSE(form->Timer1.Enabled);
    EXPECT_EQ(form->sekonda.Caption.get(), "00");
    EXPECT_FALSE(form->jobrunning);
  }

  void expectProgramEnded() {
    EXPECT_TRUE(fake.application.Terminated());
    EXPECT_FALSE(form->Visible);
  }

  void expectNothingStarted() {
    EXPECT_FALSE(form->threadrec.Active());
    EXPECT_FALSE(form->jobrunning);
    EXPECT_TRUE(form->TabControl1.Enabled);
    EXPECT_TRUE(form->browse3.Enabled);
    EXPECT_TRUE(form->refresh3.Enabled);
    EXPECT_FALSE(form->Timer1.Enabled);
    EXPECT_EQ(count("write"), 0);
    EXPECT_EQ(drive().ejects, 0);
  }
};

TEST_F(BurnTest, StartWithNoDiscChosenListsAgainAndAsksForOne) {
  createAndShow();
  form->TabControl1.userSelect(3);
  form->image3.Text = kIso;
  form->imagesizebyte3.Caption = "2048";
  const int before = fake.recording.listings;
  form->start3Click(&form->start3);

  EXPECT_EQ(fake.recording.listings, before + 1);
  ASSERT_NO_FATAL_FAILURE(expectOneErrorBox("Select Disc!    ", MsgButtons::Ok));
  expectNothingStarted();
}

TEST_F(BurnTest, AnImageLargerThanTheFreeSpaceAsksAndNoChangesNothing) {
  choose(kFreeBytes + 1);
  ASSERT_TRUE(form->start3.Enabled);
  fake.dialogs.answers = {MsgResult::No};
  form->start3.Click();
  fake.pump();

  ASSERT_NO_FATAL_FAILURE(
      expectOneErrorBox("The Source is bigger than Destination! (Do you want to Continue?)", MsgButtons::YesNo));
  expectNothingStarted();
  EXPECT_TRUE(form->start3.Enabled);
  EXPECT_EQ(form->image3.Text.get(), kIso);
}

TEST_F(BurnTest, AnImageLargerThanTheFreeSpaceBurnsOnYes) {
  choose(kFreeBytes + 1);
  fake.dialogs.answers = {MsgResult::Yes};
  form->start3.Click();
  waitForJobEnd();
  EXPECT_EQ(fake.dialogs.shown.size(), 1u);
  EXPECT_EQ(drive().writtenIsos, std::vector<std::string>{kIso});
  expectProgramEnded();
}

TEST_F(BurnTest, AnImageExactlyAsLargeAsTheFreeSpaceBurnsWithoutAQuestion) {
  choose(kFreeBytes);
  form->start3.Click();
  // The page is locked while the worker runs; its end handler waits for the main thread.
  EXPECT_TRUE(form->jobrunning);
  EXPECT_FALSE(form->TabControl1.Enabled);
  EXPECT_FALSE(form->browse3.Enabled);
  EXPECT_FALSE(form->refresh3.Enabled);
  EXPECT_FALSE(form->start3.Enabled);
  EXPECT_FALSE(form->erase3.Enabled);
  EXPECT_TRUE(form->drive3.Enabled);
  EXPECT_FALSE(form->cancel3.Enabled);
  EXPECT_TRUE(form->Timer1.Enabled);
  EXPECT_EQ(form->progresbar.Style.get(), vcl::TProgressBarStyle::pbstMarquee);
  waitForJobEnd();
  EXPECT_TRUE(fake.dialogs.shown.empty());
  EXPECT_EQ(drive().writtenIsos, std::vector<std::string>{kIso});
}

// The shutdown box ticked or clear.
class BurnEndTest : public BurnTest, public ::testing::WithParamInterface<bool> {};

TEST_P(BurnEndTest, EjectsResetsListsAgainAndEndsTheProgram) {
  const bool shutDown = GetParam();
  choose(1000 * 2048);
  form->CheckBox1.Checked = shutDown;
  const std::size_t before = fake.recording.callLog().size();
  const int listed = fake.recording.listings;
  form->start3.Click();
  waitForJobEnd();

  // The burn of the chosen ISO file on the chosen drive, then the disc comes out.
  const auto calls = fake.recording.callLog();
  ASSERT_GE(calls.size(), before + 3);
  EXPECT_EQ(std::vector<std::string>(calls.begin() + static_cast<long>(before),
                                     calls.begin() + static_cast<long>(before) + 3),
            (std::vector<std::string>{std::string("burn(id-a,") + kIso + ",Sektoro)", "write", "eject(id-a,Sektoro)"}));
  EXPECT_EQ(form->writespeed(), 3600);
  EXPECT_EQ(drive().writtenIsos, std::vector<std::string>{kIso});
  EXPECT_EQ(drive().ejects, 1);
  EXPECT_TRUE(fake.dialogs.shown.empty());
  expectPageReset();
  EXPECT_EQ(fake.recording.listings, listed + 1);
  EXPECT_EQ(form->recordercount, 1);
  EXPECT_EQ(fake.power.shutdowns, shutDown ? 1 : 0);
  expectProgramEnded();
}

INSTANTIATE_TEST_SUITE_P(ShutdownBox, BurnEndTest, ::testing::Bool());

struct FailedBurn {
  const char* name;
  fake::Outcome write;
  bool isoReadable;
  const char* text;
};

void PrintTo(const FailedBurn& failure, std::ostream* os) { *os << failure.name; }

class FailedBurnTest : public BurnTest, public ::testing::WithParamInterface<FailedBurn> {};

TEST_P(FailedBurnTest, IsReportedThenEndsTheSameWay) {
  const FailedBurn& c = GetParam();
  drive().writeOutcome = c.write;
  if (!c.isoReadable) fake.recording.unreadableIsos.push_back(kIso);
  choose(2048);
  std::string imageWhenReported;
  fake.dialogs.whileOpen = [&](const fake::ShownMessage&) { imageWhenReported = form->image3.Text; };
  form->CheckBox1.Checked = true;
  form->start3.Click();
  waitForJobEnd();

  ASSERT_NO_FATAL_FAILURE(expectOneErrorBox(c.text, MsgButtons::Ok));
  // Shown before the end handler reset the page.
  EXPECT_EQ(imageWhenReported, kIso);
  EXPECT_TRUE(drive().writtenIsos.empty());
  EXPECT_EQ(count("write"), c.isoReadable ? 1 : 0);
  EXPECT_EQ(drive().ejects, 1);
  expectPageReset();
  EXPECT_EQ(fake.power.shutdowns, 1);
  expectProgramEnded();
}

INSTANTIATE_TEST_SUITE_P(
    Failures, FailedBurnTest,
    ::testing::Values(FailedBurn{"WriteFails", fake::Outcome::Failure, true, "The media is not writable."},
                      FailedBurn{"IsoUnreadable", fake::Outcome::Success, false,
                                 "The system cannot find the file specified."}),
    [](const ::testing::TestParamInfo<FailedBurn>& failure) { return std::string(failure.param.name); });

TEST_F(BurnTest, ACloseDuringABurnCancelsTheWriteAndEndsTheProgram) {
  drive().writeOutcome = fake::Outcome::Hold;
  choose(2048);
  form->start3.Click();
  ASSERT_TRUE(fake.recording.waitUntilHeld());

  form->Close();
  // The first close only stops the burn.
  EXPECT_TRUE(form->Visible);
  EXPECT_FALSE(fake.application.Terminated());
  waitForJobEnd();

  // A cancelled write is no failure to report; the user is only told how long the recorder may
  // take to stop, and what it leaves.
  EXPECT_TRUE(drive().writtenIsos.empty());
  EXPECT_EQ(fake.dialogs.texts(), std::vector<std::string>{recording::kBurnCancelNote});
  EXPECT_EQ(drive().ejects, 1);
  expectPageReset();
  expectProgramEnded();
}

// The close lands after the burn has started but before its write begins: the write never
// begins, and the burn ends as a cancelled one.
TEST_F(BurnTest, ACloseJustBeforeTheWriteBeginsKeepsItFromBeginning) {
  fake.recording.pauseBeforeWrite = true;
  choose(2048);
  form->start3.Click();
  ASSERT_TRUE(fake.recording.waitUntilPausedBeforeWrite());

  form->Close();
  EXPECT_TRUE(form->Visible);
  fake.recording.resumeWrite();
  waitForJobEnd();

  EXPECT_EQ(count("write"), 0);
  EXPECT_TRUE(drive().writtenIsos.empty());
  EXPECT_EQ(fake.dialogs.texts(), std::vector<std::string>{recording::kBurnCancelNote});
  EXPECT_EQ(drive().ejects, 1);
  expectPageReset();
  expectProgramEnded();
}

// A second Start while the first one's question is open: the first Yes that comes back finds a
// burn running and starts nothing.
TEST_F(BurnTest, StartPressedAgainWhileItsQuestionIsOpenBurnsOnce) {
  drive().writeOutcome = fake::Outcome::Hold;
  choose(kFreeBytes + 1);
  fake.dialogs.answers = {MsgResult::Yes, MsgResult::Yes};
  bool pressedAgain = false;
  fake.dialogs.whileOpen = [&](const fake::ShownMessage&) {
    if (pressedAgain) return;
    pressedAgain = true;
    form->start3.Click();
  };
  form->start3.Click();
  ASSERT_TRUE(fake.recording.waitUntilHeld());

  EXPECT_EQ(fake.dialogs.shown.size(), 2u);
  EXPECT_EQ(count(std::string("burn(id-a,") + kIso + ",Sektoro)"), 1);
  EXPECT_TRUE(form->threadrec.Active());
  fake.recording.release();
  waitForJobEnd();
  EXPECT_EQ(drive().writtenIsos, std::vector<std::string>{kIso});
  expectProgramEnded();
}

// A second close while the cancelled burn winds down closes the window at once; the burn's end
// then touches no control, but the shutdown asked for still follows, as at every burn's end.
TEST_F(BurnTest, ABurnThatEndsAfterTheWindowClosedTouchesNoControlAndStillShutsDown) {
  drive().writeOutcome = fake::Outcome::Hold;
  choose(2048);
  form->CheckBox1.Checked = true;
  form->start3.Click();
  ASSERT_TRUE(fake.recording.waitUntilHeld());
  const int listed = fake.recording.listings;

  form->Close();
  form->Close();
  EXPECT_FALSE(form->Visible);
  EXPECT_TRUE(fake.application.Terminated());
  waitForJobEnd();

  EXPECT_EQ(drive().ejects, 1);
  EXPECT_FALSE(form->jobrunning);
  EXPECT_EQ(form->image3.Text.get(), kIso);
  EXPECT_FALSE(form->TabControl1.Enabled);
  EXPECT_EQ(fake.recording.listings, listed);
  EXPECT_EQ(fake.power.shutdowns, 1);
  EXPECT_EQ(fake.dialogs.texts(), std::vector<std::string>{recording::kBurnCancelNote});  // the first close's
}

TEST_F(BurnTest, NoSecondBurnOrEraseStartsWhileABurnRuns) {
  drive().writeOutcome = fake::Outcome::Hold;
  choose(2048);
  form->start3.Click();
  ASSERT_TRUE(fake.recording.waitUntilHeld());

  // drive3 stays usable: a pick during the burn, then both buttons pressed even if offered.
  form->drive3.userPick(0);
  form->erase3.Enabled = true;
  form->start3.Enabled = true;
  form->erase3.Click();
  form->start3.Click();
  form->cancel3Click(&form->cancel3);
  fake.pump();
  EXPECT_FALSE(form->erasethread.Active());
  EXPECT_EQ(count("erase(id-a,Sektoro)"), 0);
  EXPECT_EQ(count("write"), 1);
  EXPECT_TRUE(fake.dialogs.shown.empty());
  EXPECT_FALSE(form->cancel3.Enabled);
  // The cancel button of the page did nothing: the write still waits.
  EXPECT_TRUE(form->threadrec.Active());

  form->Close();
  waitForJobEnd();
  EXPECT_EQ(drive().ejects, 1);
  expectProgramEnded();
}

}  // namespace
