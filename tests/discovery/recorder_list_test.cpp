// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/form_fixture.h"
#include "support/recorders.h"

namespace {

using testsupport::recorder;

// Checks how the form lists the disc recorders of a fake recording service and shows the figures
// of the one picked. Each test fills the fake through recorders(), then has the form list it by
// createAndShow() or a refresh. rows() reads the texts on offer, and the tests hold them against
// the form's own recordercount, recorderlist and recorderindex. A pick goes by row text, and the
// captions follow from the entry it finds.
class RecorderListTest : public testsupport::FormFixture {
 protected:
  std::vector<fake::FakeRecorder>& recorders() { return fake.recording.recorders; }
  std::vector<std::string> rows() const { return form->drive3.Items.all(); }
  void pick(int row) {
    form->TabControl1.userSelect(3);
    form->drive3.userPick(row);
  }
};

TEST_F(RecorderListTest, ListsTheSupportedRecordersInTheServicesOrder) {
  recorders().push_back(recorder("id-a", "E:\\", "HL-DT-ST", "DVDRAM GH24NSD1", 1000, 1000));
  recorders().push_back(recorder("id-b", "F:\\", "TSSTcorp", "CDDVDW SH-224DB", 2000, 2000));
  // Dropping the middle recorder shows that accepted ones close up: id-c, third in the service,
  // lands at index 1.
  recorders().back().supported = false;
  recorders().push_back(recorder("id-c", "", "ASUS", "BW-16D1HT", 3000, 10));
  createAndShow();

  // Vendor and product are joined with no separator, and a recorder without a drive path keeps the
  // space before its bracket.
  EXPECT_EQ(rows(), (std::vector<std::string>{"E:\\ [HL-DT-STDVDRAM GH24NSD1]", " [ASUSBW-16D1HT]"}));
  EXPECT_EQ(form->drive3.Text.get(), "Select Disc:");
  ASSERT_EQ(form->recordercount, 2);
  // Asserted rather than expected, because the lines below index into the list.
  ASSERT_EQ(form->recorderlist.size(), 2u);
  EXPECT_EQ(form->recorderlist[0].uniqueid, "id-a");
  EXPECT_EQ(form->recorderlist[1].uniqueid, "id-c");
  EXPECT_EQ(form->recorderlist[1].sectors, 3000);
  EXPECT_EQ(form->recorderlist[1].freesectors, 10);
  // Nothing is chosen by a listing.
  EXPECT_EQ(form->recorderindex, -1);
  EXPECT_EQ(form->sectors3.Caption.get(), "00000000000");
  // One listing asks the service once, under the client name.
  EXPECT_EQ(fake.recording.callLog(), std::vector<std::string>{"listRecorders(Sektoro)"});
}

// A recorder the service cannot describe is left out; the ones after it are still listed.
TEST_F(RecorderListTest, ARecorderTheServiceCannotDescribeLeavesTheOthersListed) {
  recorders().push_back(recorder("id-a", "E:\\", "V", "P", 1000, 1000));
  recorders().back().describable = false;
  recorders().push_back(recorder("id-b", "F:\\", "V", "Q", 2000, 2000));
  createAndShow();
  EXPECT_EQ(rows(), std::vector<std::string>{"F:\\ [VQ]"});
  ASSERT_EQ(form->recorderlist.size(), 1u);
  EXPECT_EQ(form->recorderlist[0].uniqueid, "id-b");
}

// Two rounds: a service with no recorder at all, then one whose only recorder is unsupported.
TEST_F(RecorderListTest, NoAcceptedRecorderLeavesTheListEmpty) {
  for (const bool anyRecorder : {false, true}) {
    SCOPED_TRACE(anyRecorder);
    recorders().clear();
    if (anyRecorder) {
      recorders().push_back(recorder("id-a", "E:\\", "V", "P", 1000, 1000));
      recorders().back().supported = false;
    }
    // The form is built in the first round only, so the second depends on the refresh below to see
    // the changed fake.
    if (!form) createAndShow();
    form->refresh3Click(nullptr);
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(form->drive3.Text.get(), "Select Disc:");
    EXPECT_EQ(form->recordercount, 0);
  }
}

TEST_F(RecorderListTest, ListsEveryAcceptedRecorderWithoutAFixedLimit) {
  for (int i = 0; i < 14; ++i) {
    // The sector count carries the index, so row 13 must show 100 + 13 = 113.
    recorders().push_back(recorder("id-" + std::to_string(i), "", "V", "P" + std::to_string(i), 100 + i, 100 + i));
  }
  createAndShow();
  ASSERT_EQ(form->recordercount, 14);
  pick(13);
  EXPECT_EQ(form->recorderindex, 13);
  EXPECT_EQ(form->sectors3.Caption.get(), "113");
}

TEST_F(RecorderListTest, APickShowsTheFiguresOfItsMediumAsPlainDecimals) {
  recorders().push_back(recorder("id-a", "E:\\", "V", "P", 1000, 400));
  recorders().push_back(recorder("id-b", "F:\\", "V", "Q", 2295104, 2295104));
  createAndShow();
  pick(1);
  EXPECT_EQ(form->recorderindex, 1);
  // Free bytes are free sectors times 2048: 2295104 * 2048 = 4700372992, about 4.38 GiB, which is
  // cut to 4 whole ones.
  EXPECT_EQ(form->recorderlist[1].freebytes, 4700372992);
  EXPECT_EQ(form->recorderlist[1].freegiga, 4);
  EXPECT_EQ(form->sectors3.Caption.get(), "2295104");
  EXPECT_EQ(form->freesectors3.Caption.get(), "2295104");
  EXPECT_EQ(form->freespacebytes.Caption.get(), "4700372992");
  EXPECT_EQ(form->freespacegiga.Caption.get(), "4");
  // A blank medium offers the erase; a written one too.
  EXPECT_TRUE(form->erase3.Enabled);
  pick(0);
  EXPECT_EQ(form->sectors3.Caption.get(), "1000");
  EXPECT_EQ(form->freesectors3.Caption.get(), "400");
  // Taken from the 400 free sectors, not the 1000 in total: 400 * 2048 = 819200.
  EXPECT_EQ(form->freespacebytes.Caption.get(), "819200");
  EXPECT_EQ(form->freespacegiga.Caption.get(), "0");
  EXPECT_TRUE(form->erase3.Enabled);
}

TEST_F(RecorderListTest, TwoRowsWithTheSameTextPickTheFirst) {
  recorders().push_back(recorder("id-a", "", "V", "P", 1000, 1000));
  recorders().push_back(recorder("id-b", "", "V", "P", 3000, 3000));
  createAndShow();
  ASSERT_EQ(rows(), (std::vector<std::string>{" [VP]", " [VP]"}));
  // The second row is picked, but its text is looked up from the top, so the first entry answers
  // with 1000 sectors, not 3000.
  pick(1);
  EXPECT_EQ(form->recorderindex, 0);
  EXPECT_EQ(form->sectors3.Caption.get(), "1000");
}

TEST_F(RecorderListTest, RefreshKeepsTheCaptionsAndTheChosenRow) {
  recorders().push_back(recorder("id-a", "E:\\", "V", "P", 1000, 1000));
  recorders().push_back(recorder("id-b", "F:\\", "V", "Q", 3000, 2000));
  createAndShow();
  pick(1);
  // With the first recorder gone and another added, the rows below can only come from a new
  // listing.
  recorders().erase(recorders().begin());
  recorders().push_back(recorder("id-c", "G:\\", "W", "R", 50, 50));
  form->refresh3.Click();

  EXPECT_EQ(rows(), (std::vector<std::string>{"F:\\ [VQ]", "G:\\ [WR]"}));
  EXPECT_EQ(form->drive3.Text.get(), "Select Disc:");
  EXPECT_EQ(form->recorderindex, 1);
  EXPECT_EQ(form->sectors3.Caption.get(), "3000");
  EXPECT_EQ(form->freesectors3.Caption.get(), "2000");
  // Still the figure of the earlier pick: 2000 free sectors * 2048 = 4096000 bytes, less than one
  // whole GiB.
  EXPECT_EQ(form->freespacebytes.Caption.get(), "4096000");
  EXPECT_EQ(form->freespacegiga.Caption.get(), "0");
}

TEST_F(RecorderListTest, ADriveWithoutAMediumShowsZeroAndOffersNeitherStartNorErase) {
  recorders().push_back(recorder("id-a", "E:\\", "V", "P", 1000, 1000));
  recorders().push_back(recorder("id-b", "F:\\", "V", "Q", 0, 0));
  recorders().back().mediaPresent = false;  // the figures are not delivered
  createAndShow();
  ASSERT_EQ(form->recordercount, 2);
  // The ISO file first; then the blank medium offers both, the empty drive neither.
  form->image3.Text = "/isos/a.iso";
  pick(0);
  EXPECT_TRUE(form->start3.Enabled);
  EXPECT_TRUE(form->erase3.Enabled);
  pick(1);
  // A single digit, unlike the eleven zeros shown before a pick, so the pick did write the
  // caption.
  EXPECT_EQ(form->sectors3.Caption.get(), "0");
  EXPECT_EQ(form->freesectors3.Caption.get(), "0");
  EXPECT_EQ(form->freespacebytes.Caption.get(), "0");
  EXPECT_EQ(form->freespacegiga.Caption.get(), "0");
  EXPECT_FALSE(form->erase3.Enabled);
  EXPECT_EQ(form->discblank3, 0);
  EXPECT_FALSE(form->start3.Enabled);
}

TEST_F(RecorderListTest, ATextThatMatchesNoRowShowsNothing) {
  recorders().push_back(recorder("id-a", "E:\\", "V", "P", 1000, 1000));
  createAndShow();
  // A valid pick first, so that the -1 and the kept 1000 below differ from the form's starting
  // state.
  pick(0);
  // The row texts are compared exactly, letter case included.
  for (const std::string text : {"no such drive", "e:\\ [vp]"}) {
    form->drive3.Text = text;
    // The handler is called directly, since the text is assigned here and not picked from a row.
    form->drive3Click(&form->drive3);
    EXPECT_EQ(form->recorderindex, -1) << text;
    EXPECT_EQ(form->sectors3.Caption.get(), "1000") << text;
  }
}

}  // namespace
