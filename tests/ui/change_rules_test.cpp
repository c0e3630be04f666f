// SPDX-License-Identifier: GPL-3.0-or-later
// The rules that offer Start, Save As and Erase once both ends of a page's job are chosen.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "support/form_fixture.h"
#include "support/recorders.h"

namespace {

using namespace std::chrono_literals;

class ChangeRules : public testsupport::FormFixture {
 protected:
  void SetUp() override {
    fake.shell.letters['C'] = fake::FakeVolume{"System", 0, platform::kDriveFixed};
    fake.devices.addDevice("\\\\.\\C:", 512, 1 << 30);
    fake.devices.addDevice("\\\\.\\PhysicalDrive0", 512, 500107862016);
    fake.devices.addDevice("\\\\.\\CdRom0", 2048, 4700372992);
    fake.devices.addDevice("\\\\.\\CdRom1", 2048, 734003200);
    createAndShow();
  }
  // A recorder holding a medium of these figures, listed by a Refresh and its row picked: the
  // pick writes the figures, then the rule runs on the selector's change.
  void pickMedium(const std::string& total, const std::string& free) {
    fake.recording.recorders = {
        testsupport::recorder("rec-0", "E:\\", "VENDOR  ", "DVD-RW", std::stoi(total), std::stoi(free))};
    form->TabControl1.userSelect(3);
    form->refresh3.Click();
    form->drive3.userPick(0);
  }
};

TEST_F(ChangeRules, PageZeroWantsTheDeviceFirstAndANewDeviceAsksForTheFileAgain) {
  form->drive0.userPick(1);
  EXPECT_TRUE(form->saveas0.Enabled);
  EXPECT_FALSE(form->start0.Enabled);
  EXPECT_EQ(form->drivechosen0, 1);

  form->image0.Text = "C:\\images\\disk.dskraw";  // the Save As choice
  EXPECT_EQ(form->imagechosen0, 1);
  EXPECT_TRUE(form->start0.Enabled);

  form->drive0.userPick(0);
  EXPECT_EQ(form->image0.Text.get(), "*.dskraw");
  EXPECT_EQ(form->imagechosen0, 0);
  EXPECT_TRUE(form->saveas0.Enabled);
  EXPECT_FALSE(form->start0.Enabled);  // its condition no longer holds

  form->image0.Text = "C:\\images\\c.dskraw";
  EXPECT_TRUE(form->start0.Enabled);
  form->image0.Text = "*.dskraw";
  EXPECT_FALSE(form->start0.Enabled);
}

TEST_F(ChangeRules, PageOneTakesEitherOrderAndKeepsTheImageOnADeviceChange) {
  // Image first, then device.
  form->image1.Text = "C:\\images\\disk.dskraw";
  EXPECT_FALSE(form->start1.Enabled);
  form->drive1.userPick(1);
  EXPECT_TRUE(form->start1.Enabled);

  form->drive1.userPick(0);
  EXPECT_EQ(form->image1.Text.get(), "C:\\images\\disk.dskraw");
  EXPECT_EQ(form->imagechosen1, 1);
  EXPECT_TRUE(form->start1.Enabled);
  EXPECT_TRUE(form->browse1.Enabled);

  // Device first, then image, after a rescan.
  form->TabControl1.userSelect(1);
  form->refresh1.Click();
  form->drive1.userPick(0);
  EXPECT_FALSE(form->start1.Enabled);
  form->image1.Text = "C:\\images\\other.dskraw";
  EXPECT_TRUE(form->start1.Enabled);
}

TEST_F(ChangeRules, PageTwoFollowsPageZero) {
  form->drive2.userPick(0);
  EXPECT_TRUE(form->saveas2.Enabled);
  EXPECT_FALSE(form->start2.Enabled);
  form->image2.Text = "C:\\iso\\disc.iso";
  EXPECT_TRUE(form->start2.Enabled);
  form->drive2.userPick(1);
  EXPECT_EQ(form->image2.Text.get(), "*.iso");
  EXPECT_EQ(form->imagechosen2, 0);
  EXPECT_FALSE(form->start2.Enabled);
}

TEST_F(ChangeRules, PageThreeCountsABlankMediumAndOffersTheEraseForAnyMedium) {
  const struct {
    const char* total;
    const char* free;
    bool erase;
    int blank;
  } cases[] = {{"1000", "1000", true, 1}, {"1000", "400", true, 0}, {"0", "0", false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.total) + "/" + c.free);
    form->image3.Text = "*.iso";
    pickMedium(c.total, c.free);
    EXPECT_EQ(form->erase3.Enabled.get(), c.erase);
    EXPECT_EQ(form->discblank3, c.blank);
    EXPECT_FALSE(form->start3.Enabled);
    form->image3.Text = "C:\\iso\\disc.iso";
    EXPECT_EQ(form->start3.Enabled.get(), c.blank == 1);
  }
  // A blank medium with the file chosen, then a written one picked: Start goes off again.
  pickMedium("1000", "1000");
  ASSERT_TRUE(form->start3.Enabled);
  pickMedium("1000", "400");
  EXPECT_FALSE(form->start3.Enabled);
  EXPECT_TRUE(form->erase3.Enabled);
}

TEST_F(ChangeRules, TypingIntoTheFirstThreeSelectorsIsRefused) {
  form->drive1.userPick(0);
  form->image1.Text = "C:\\images\\disk.dskraw";
  for (vcl::TComboBox* combo : {&form->drive0, &form->drive1, &form->drive2}) {
    SCOPED_TRACE(combo->Name());
    const std::string text = combo->Text;
    combo->userType('x');
    combo->userType('\b');
    combo->userEdit("");
    combo->userEdit("Z:  pasted");
    EXPECT_EQ(combo->Text.get(), text);
    char key = 'x';
    ASSERT_TRUE(combo->OnKeyPress);
    combo->OnKeyPress(combo, key);
    EXPECT_EQ(key, 0);
  }
  EXPECT_EQ(form->drivechosen1, 1);
  EXPECT_TRUE(form->start1.Enabled);
  EXPECT_EQ(form->image0.Text.get(), "*.dskraw");
}

// The figures shown are the last picked row's; a text that is not that row of the current list
// (typed, or left by a Refresh that put the selector back) offers nothing on them.
TEST_F(ChangeRules, ARecorderTextThatIsNotThePickedRowOffersNothing) {
  form->image3.Text = "C:\\iso\\disc.iso";
  pickMedium("1000", "1000");
  ASSERT_TRUE(form->erase3.Enabled);
  ASSERT_TRUE(form->start3.Enabled);
  form->drive3.userType('x');
  EXPECT_EQ(form->discblank3, 0);
  EXPECT_FALSE(form->erase3.Enabled);
  EXPECT_FALSE(form->start3.Enabled);

  // Another drive now stands first in the list; Refresh, then one typed key.
  pickMedium("1000", "1000");
  fake.recording.recorders = {testsupport::recorder("rec-9", "F:\\", "OTHER   ", "BD-RE", 2000, 2000)};
  form->refresh3.Click();
  form->drive3.userType('x');
  EXPECT_FALSE(form->erase3.Enabled);
  EXPECT_FALSE(form->start3.Enabled);
  form->erase3.Click();  // disabled: nothing
  EXPECT_EQ(fake.recording.recorders[0].erases, 0);
}

TEST_F(ChangeRules, AFigureThatIsNoNumberIsShownAndChangesNothing) {
  form->image3.Text = "C:\\iso\\disc.iso";
  pickMedium("1000", "1000");
  ASSERT_TRUE(form->start3.Enabled);
  // Figures no recorder delivers, under the picked row, and the rule run on them.
  const auto showFigures = [this](const char* total, const char* free) {
    form->sectors3.Caption = total;
    form->freesectors3.Caption = free;
    // As a user's change is: through the main thread's queue and its error handler.
    fake.application.post([this]() { form->drive3.OnChange(&form->drive3); });
    fake.application.ProcessMessages();
  };

  for (const char* bad : {"abc", "4294967296"}) {
    SCOPED_TRACE(bad);
    fake.dialogs.shown.clear();
    showFigures(bad, "0");
    ASSERT_EQ(fake.dialogs.shown.size(), 1u);
    EXPECT_EQ(fake.dialogs.shown[0].text, std::string("'") + bad + "' is not a valid integer value.");
    EXPECT_EQ(fake.dialogs.shown[0].caption, "Sektoro");
    EXPECT_EQ(form->discblank3, 1);
    EXPECT_TRUE(form->erase3.Enabled);
    EXPECT_TRUE(form->start3.Enabled);
  }
  // The free figure is parsed too before anything changes.
  fake.dialogs.shown.clear();
  showFigures("0", "x");
  EXPECT_EQ(fake.dialogs.shown.size(), 1u);
  EXPECT_TRUE(form->erase3.Enabled);
}

TEST_F(ChangeRules, AResetSelectorClearsItsDeviceChoice) {
  form->drive0.userPick(0);
  form->image0.Text = "C:\\a.dskraw";
  form->drive1.userPick(0);
  form->image1.Text = "C:\\b.dskraw";
  form->drive2.userPick(0);
  form->image2.Text = "C:\\c.iso";
  form->image3.Text = "C:\\d.iso";
  pickMedium("1000", "1000");

  for (int page = 0; page < 4; ++page) form->resetdevicechoice(page);

  EXPECT_EQ(form->drive0.Text.get(), "Select Partition:");
  EXPECT_EQ(form->drive1.Text.get(), "Select Partition:");
  EXPECT_EQ(form->drive2.Text.get(), "Select Disc:");
  EXPECT_EQ(form->drive3.Text.get(), "Select Disc:");
  EXPECT_EQ(form->drivechosen0 + form->drivechosen1 + form->drivechosen2 + form->discblank3, 0);
  for (vcl::TButton* b :
       {&form->start0, &form->start1, &form->start2, &form->start3, &form->saveas0, &form->saveas2, &form->erase3}) {
    EXPECT_FALSE(b->Enabled) << b->Name();
  }
  // The files stay chosen, yet a new file alone offers no Start.
  form->image1.Text = "C:\\e.dskraw";
  form->image3.Text = "C:\\f.iso";
  EXPECT_FALSE(form->start1.Enabled);
  EXPECT_FALSE(form->start3.Enabled);
}

TEST_F(ChangeRules, APickDuringAJobOffersNoSecondJob) {
  form->image1.Text = "C:\\images\\disk.dskraw";
  form->image3.Text = "C:\\iso\\disc.iso";
  form->threadrec.OnRun = [](worker::TIdThreadComponent*) { std::this_thread::sleep_for(1ms); };
  form->threadrec.OnTerminate = [](vcl::TObject*) {};
  form->threadrec.Start();

  form->drive1.userPick(0);
  pickMedium("1000", "1000");
  form->drive0.userPick(0);
  EXPECT_EQ(form->drivechosen1, 1);
  EXPECT_EQ(form->discblank3, 1);
  EXPECT_FALSE(form->start1.Enabled);
  EXPECT_FALSE(form->start3.Enabled);
  EXPECT_FALSE(form->erase3.Enabled);
  EXPECT_FALSE(form->saveas0.Enabled);

  form->threadrec.Stop();
  waitForJobEnd();
  // Once the job has ended the same choices offer Start again.
  form->drive1.userPick(1);
  EXPECT_TRUE(form->start1.Enabled);
}

}  // namespace
