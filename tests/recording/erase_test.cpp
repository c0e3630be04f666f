// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/recording_fixture.h"

namespace {

constexpr const char* kIso = "/isos/debian.iso";

class EraseTest : public testsupport::RecordingFixture {
 protected:
  // With the two figures unequal, a caption of 1000 after the erase tells the erased disc from the
  // written one.
  void SetUp() override { addRecorder(1000, 400); }

  // Shows the window, chooses an ISO file and picks the written disc.
  void choose() {
    createAndShow();
    form->TabControl1.userSelect(3);
    form->image3.Text = kIso;
    // Name and size are set directly, without the browse button, so no such file has to exist on
    // the fake devices. 2048 bytes fill one sector.
    form->imagesizebyte3.Caption = "2048";
    form->drive3.userPick(0);
  }

  // The page as an ended erase must leave it, whether it succeeded or failed. The clock is checked
  // in its three captions and in elapsedseconds, since either could be reset without the other.
  void expectPageReset() {
    expectDiscChoiceCleared();
    EXPECT_EQ(form->ora.Caption.get(), "00");
    EXPECT_EQ(form->minuti.Caption.get(), "00");
    EXPECT_EQ(form->sekonda.Caption.get(), "00");
    EXPECT_EQ(form->elapsedseconds, 0);
    EXPECT_FALSE(form->Timer1.Enabled);
    EXPECT_EQ(form->progresbar.Style.get(), vcl::TProgressBarStyle::pbstNormal);
    EXPECT_TRUE(form->drive3.Enabled);
    EXPECT_TRUE(form->TabControl1.Enabled);
    EXPECT_TRUE(form->refresh3.Enabled);
    EXPECT_TRUE(form->browse3.Enabled);
    // Start and Erase wait for a new pick.
    EXPECT_FALSE(form->erase3.Enabled);
    EXPECT_FALSE(form->start3.Enabled);
    EXPECT_FALSE(form->cancel3.Enabled);
  }
};

TEST_F(EraseTest, AQuickEraseWithoutAQuestionEjectsResetsThePageAndTheProgramGoesOn) {
  choose();
  ASSERT_TRUE(form->erase3.Enabled);
  form->CheckBox1.Checked = true;
  // Creating the window and picking the disc may already have logged calls and listed the drives,
  // so both counts are taken just before the click and later checks are relative to them.
  const std::size_t before = fake.recording.callLog().size();
  const int listed = fake.recording.listings;
  form->erase3.Click();
  // Checked before anything is pumped: the click itself must lock the page, not a later message.
  EXPECT_FALSE(form->erase3.Enabled);
  EXPECT_FALSE(form->drive3.Enabled);
  EXPECT_FALSE(form->TabControl1.Enabled);
  EXPECT_FALSE(form->refresh3.Enabled);
  EXPECT_FALSE(form->browse3.Enabled);
  EXPECT_FALSE(form->start3.Enabled);
  EXPECT_TRUE(form->Timer1.Enabled);
  EXPECT_EQ(form->progresbar.Style.get(), vcl::TProgressBarStyle::pbstMarquee);
  // An erase is not a job that a close would stop.
  EXPECT_FALSE(form->jobrunning);
  waitForJobEnd();

  const auto calls = fake.recording.callLog();
  // Stops the test here when fewer than two calls followed, as the iterators below would otherwise
  // run past the log's end.
  ASSERT_GE(calls.size(), before + 2);
  // Only the first two calls after the click are compared: with 5 calls logged before, entries 5
  // and 6. The erase must come before the eject.
  EXPECT_EQ(std::vector<std::string>(calls.begin() + static_cast<long>(before),
                                     calls.begin() + static_cast<long>(before) + 2),
            (std::vector<std::string>{"erase(id-a,Sektoro)", "eject(id-a,Sektoro)"}));
  EXPECT_EQ(drive().erases, 1);
  EXPECT_EQ(drive().ejects, 1);
  EXPECT_TRUE(fake.dialogs.shown.empty());
  expectPageReset();
  EXPECT_EQ(fake.recording.listings, listed + 1);
  // The list shows the erased disc's figures on the next pick.
  form->drive3.userPick(0);
  EXPECT_EQ(form->freesectors3.Caption.get(), "1000");
  // No shutdown after an erase, and the window stays.
  EXPECT_EQ(fake.power.shutdowns, 0);
  EXPECT_FALSE(fake.application.Terminated());
  EXPECT_TRUE(form->Visible);
}

TEST_F(EraseTest, AFailedEraseIsReportedThenThePageIsReset) {
  drive().eraseOutcome = fake::Outcome::Failure;
  drive().failureText = "The media cannot be erased.";
  choose();
  bool pageStillLocked = false;
  // Runs while the error box is open. The page is unlocked again by the time the job has ended, so
  // its state has to be caught here to show that the box comes before the reset.
  fake.dialogs.whileOpen = [&](const fake::ShownMessage&) { pageStillLocked = !form->drive3.Enabled; };
  form->erase3.Click();
  waitForJobEnd();

  ASSERT_NO_FATAL_FAILURE(expectOneErrorBox("The media cannot be erased.", platform::MsgButtons::Ok));
  EXPECT_TRUE(pageStillLocked);
  EXPECT_EQ(drive().ejects, 1);
  expectPageReset();
  EXPECT_FALSE(fake.application.Terminated());
}

TEST_F(EraseTest, NoBurnStartsWhileAnEraseRuns) {
  drive().eraseOutcome = fake::Outcome::Hold;
  choose();
  form->erase3.Click();
  ASSERT_TRUE(fake.recording.waitUntilHeld());
  // Enabled by force, since the erase disabled it: the refusal must not rest on the button's state
  // alone.
  form->start3.Enabled = true;
  form->start3.Click();
  fake.pump();
  EXPECT_FALSE(form->threadrec.Active());
  EXPECT_FALSE(form->jobrunning);
  fake.recording.release();  // lets the erase end
  waitForJobEnd();
  // Counted after the erase has ended, so a burn that was merely put off would show too.
  EXPECT_EQ(count("write"), 0);
}

TEST_F(EraseTest, ACloseDuringAnEraseClosesAtOnceAndItsEndTouchesNoControl) {
  drive().eraseOutcome = fake::Outcome::Hold;
  choose();
  form->erase3.Click();
  ASSERT_TRUE(fake.recording.waitUntilHeld());
  form->Close();
  EXPECT_FALSE(form->Visible);
  EXPECT_TRUE(fake.application.Terminated());

  fake.recording.release();  // the erase ends on its own
  waitForJobEnd();
  EXPECT_EQ(drive().erases, 1);
  EXPECT_EQ(drive().ejects, 1);
  EXPECT_EQ(form->image3.Text.get(), kIso);
  // Still locked as the click on erase3 left it; a page reset would have enabled it.
  EXPECT_FALSE(form->drive3.Enabled);
}

}  // namespace
