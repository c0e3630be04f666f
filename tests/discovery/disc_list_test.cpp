// SPDX-License-Identifier: GPL-3.0-or-later
// The optical drive list of page 2, on fake machines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/form_fixture.h"

namespace {

// Runs the form against fake optical drives and checks the rows of page 2 and the captions that a
// picked row fills. Drives and their faults are set up before createAndShow, whose scan fills the
// list; a later change to a drive shows up after a Refresh. The rows follow the latest scan, while
// the page's chosen text and captions change on a pick and stay as they are through a scan.
class DiscList : public testsupport::FormFixture {
 protected:
  fake::Medium& addCdrom(int number, std::uint64_t length, std::uint32_t sectorSize = 2048) {
    return fake.devices.addDevice("\\\\.\\CdRom" + std::to_string(number), sectorSize, length);
  }
  [[nodiscard]] std::vector<std::string> captions2() const {
    return {form->drivesize2.Caption, form->sectors2.Caption, form->bytepersector2.Caption, form->sizeinbytes2.Caption};
  }
};

TEST_F(DiscList, ADvdIsListedWithEveryWholeSector) {
  addCdrom(0, 4700372992);
  createAndShow();
  ASSERT_EQ(form->drive2.Items.all(), std::vector<std::string>{"CdRom0   4 GB"});
  form->TabControl1.userSelect(2);
  form->drive2.userPick(0);
  // 4700372992 / 2048 is 2295104 with nothing left over, and 4700372992 / 1073741824 is about 4.4,
  // shown as 4.
  EXPECT_EQ(captions2(), (std::vector<std::string>{"4", "2295104", "2048", "4700372992"}));
  EXPECT_EQ(fake.devices.openHandleCount(), 0);
}

TEST_F(DiscList, AnEmptyDriveGivesNoRowAndRowsFollowTheListedDrives) {
  addCdrom(0, 0).faults.push_back({fake::Op::Read, 21});  // no disc: the read fails
  addCdrom(1, 734003200);
  addCdrom(2, 0);  // reports no length at all: nothing to read
  createAndShow();
  // Row 0 belongs to drive 1 here, so a pick has to go by the listed entry and not by the drive
  // number.
  ASSERT_EQ(form->drive2.Items.all(), std::vector<std::string>{"CdRom1   0 GB"});
  EXPECT_EQ(form->disccount, 1);
  form->drive2.userPick(0);
  EXPECT_EQ(captions2(), (std::vector<std::string>{"0", "358400", "2048", "734003200"}));
}

TEST_F(DiscList, RefreshListsADiscInsertedSinceAndKeepsThePage) {
  addCdrom(0, 4700372992);
  auto& drive1 = addCdrom(1, 0);
  drive1.faults.push_back({fake::Op::Open, 21});
  createAndShow();
  form->drive2.userPick(0);
  form->image2.Text = "C:\\iso\\disc.iso";

  drive1.faults.clear();
  // Clearing the fault is not enough to insert the disc: a drive with a length of 0 would still
  // get no row.
  drive1.length = 1073741824;
  fake.devices.remove("\\\\.\\CdRom0");  // the first disc went
  form->TabControl1.userSelect(2);
  form->refresh2.Click();

  EXPECT_EQ(form->drive2.Items.all(), std::vector<std::string>{"CdRom1   1 GB"});
  EXPECT_EQ(form->disccount, 1);
  EXPECT_EQ(form->disclist.size(), 1u);
  // A scan does not reset the page.
  EXPECT_EQ(form->drive2.Text.get(), "CdRom0   4 GB");
  EXPECT_EQ(form->image2.Text.get(), "C:\\iso\\disc.iso");
  // These are still the figures of the disc that was removed, although disclist now holds just the
  // entry for CdRom1.
  EXPECT_EQ(captions2(), (std::vector<std::string>{"4", "2295104", "2048", "4700372992"}));
}

TEST_F(DiscList, RefreshOnPageTwoLeavesPagesZeroAndOneAlone) {
  fake.shell.letters['C'] = fake::FakeVolume{"System", 0, platform::kDriveFixed};
  fake.devices.addDevice("\\\\.\\C:", 512, 1 << 30);
  addCdrom(0, 4700372992);
  createAndShow();
  form->drive0.userPick(0);
  form->image0.Text = "C:\\a.dskraw";
  form->drive1.userPick(0);
  form->image1.Text = "C:\\b.dskraw";
  const std::vector<std::string> before{form->drive0.Text, form->image0.Text, form->sectors0.Caption,
                                        form->drive1.Text, form->image1.Text, form->sectors1.Caption};
  // Start has to be enabled before the refresh, or finding it enabled afterwards would not show
  // that the refresh left it alone.
  ASSERT_TRUE(form->start0.Enabled);
  ASSERT_TRUE(form->start1.Enabled);

  form->TabControl1.userSelect(2);
  form->refresh2.Click();

  const std::vector<std::string> after{form->drive0.Text, form->image0.Text, form->sectors0.Caption,
                                       form->drive1.Text, form->image1.Text, form->sectors1.Caption};
  EXPECT_EQ(after, before);
  EXPECT_TRUE(form->start0.Enabled);
  EXPECT_TRUE(form->start1.Enabled);
  EXPECT_EQ(form->drive0.Items.Count(), 1);
}

}  // namespace
