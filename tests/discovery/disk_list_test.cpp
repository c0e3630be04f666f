// SPDX-License-Identifier: GPL-3.0-or-later
// The volume and disk list of pages 0 and 1, on fake machines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/form_fixture.h"

namespace {

using fake::Op;

// Runs the form against fake volumes and disks and checks which of them get a row, in what order,
// and what a picked row puts into the captions. One scan fills disklist, and both drive0 and
// drive1 show its rows, so pages 0 and 1 share the list but keep their own choice and captions.
// Devices and faults are set up before createAndShow, which runs the first scan; a Refresh on
// either page scans again and, unlike the one on page 2, resets both pages.
class DiskList : public testsupport::FormFixture {
 protected:
  // A volume that opens and reads, with its shell facts.
  fake::Medium& addVolume(char letter, std::optional<std::string> label, std::uint32_t sectorSize, std::uint64_t length,
                          int driveType = platform::kDriveFixed, std::optional<std::uint64_t> freeBytes = 0) {
    // A volume has two halves under the same letter: the shell entry with label, free bytes and
    // drive type, and the device that answers the probes. A label of nullopt stands for a failed
    // label query.
    fake.shell.letters[letter] = fake::FakeVolume{std::move(label), freeBytes, driveType};
    // The explicit std::string matters: adding a char to a bare literal would move the pointer
    // instead of appending the letter.
    return fake.devices.addDevice(std::string("\\\\.\\") + letter + ":", sectorSize, length);
  }
  fake::Medium& addDisk(int number, std::uint32_t sectorSize, std::uint64_t length) {
    return fake.devices.addDevice("\\\\.\\PhysicalDrive" + std::to_string(number), sectorSize, length);
  }
  // The order is gigabytes, sectors, bytes per sector, free gigabytes, size in bytes; the expected
  // lists in the tests rely on it.
  [[nodiscard]] std::vector<std::string> captions0() const {
    return {form->drivesize0.Caption, form->sectors0.Caption, form->bytepersector0.Caption, form->freespace0.Caption,
            form->sizeinbytes0.Caption};
  }
  [[nodiscard]] std::vector<std::string> captions1() const {
    return {form->drivesize1.Caption, form->sectors1.Caption, form->bytepersector1.Caption, form->freespace1.Caption,
            form->sizeinbytes1.Caption};
  }
};

TEST_F(DiskList, ListsTheFixedVolumeAndTheDiskButNotTheOpticalDrive) {
  // The free space is 20 GB and 5 bytes, so the caption 20 also shows that the rest is dropped.
  addVolume('C', "System", 512, 53687091200, platform::kDriveFixed, 21474836480 + 5);
  // This device would open and read like the others, so its drive type alone has to keep it out.
  addVolume('D', "DVD", 2048, 4700372992, platform::kDriveCdrom);
  addDisk(0, 512, 500107862016);
  createAndShow();

  const std::vector<std::string> rows{"C:  System", "PhysicalDrive0   465 GB"};
  EXPECT_EQ(form->drive0.Items.all(), rows);
  EXPECT_EQ(form->drive1.Items.all(), rows);
  EXPECT_EQ(form->diskcount, 2);
  EXPECT_EQ(form->disklist.size(), 2u);

  form->drive0.userPick(1);
  // A physical disk has no free space of its own to report, so that caption is 0.
  EXPECT_EQ(captions0(), (std::vector<std::string>{"465", "976773168", "512", "0", "500107862016"}));
  form->drive0.userPick(0);
  EXPECT_EQ(captions0(), (std::vector<std::string>{"50", "104857600", "512", "20", "53687091200"}));
  // Page 1 reads the same list into its own captions.
  form->drive1.userPick(1);
  EXPECT_EQ(captions1(), (std::vector<std::string>{"465", "976773168", "512", "0", "500107862016"}));
  // Page 0 still shows the volume picked there, 53687091200 / 512 sectors, after page 1 picked the
  // disk.
  EXPECT_EQ(form->sectors0.Caption.get(), "104857600");
  EXPECT_EQ(fake.devices.openHandleCount(), 0);
}

TEST_F(DiskList, FiguresOfLargeSectorsAndSmallVolumes) {
  addVolume('E', "Small", 512, 104857600);
  addDisk(1, 4096, 1000204886016);
  createAndShow();

  ASSERT_EQ(form->drive0.Items.all(), (std::vector<std::string>{"E:  Small", "PhysicalDrive1   931 GB"}));
  form->drive0.userPick(0);
  // 100 MB rounds down to 0 GB, but the volume is still listed and its sector count stays exact:
  // 104857600 / 512 is 204800.
  EXPECT_EQ(captions0(), (std::vector<std::string>{"0", "204800", "512", "0", "104857600"}));
  form->drive0.userPick(1);
  EXPECT_EQ(captions0(), (std::vector<std::string>{"931", "244190646", "4096", "0", "1000204886016"}));
}

TEST_F(DiskList, AVolumeWhoseLabelQueryFailsGetsAnEmptyLabel) {
  // A long label first: the next volume must not show blanks left from it.
  addVolume('C', "A rather long label", 512, 1 << 20);
  addVolume('F', std::nullopt, 512, 1 << 20);
  addVolume('G', "", 512, 1 << 20);
  createAndShow();
  EXPECT_EQ(form->drive0.Items.all(), (std::vector<std::string>{"C:  A rather long label", "F:  ", "G:  "}));
  form->drive0.userPick(1);
  EXPECT_EQ(form->freespace0.Caption.get(), "0");
}

// A network drive (4) is not even probed: a disconnected share could hold the listing.
TEST_F(DiskList, DriveTypesZeroToThreeAreListedNetworkOpticalAndRamDisksAreNot) {
  const int types[] = {0, 1, 2, 3, 4, 5, 6};
  // The letters H to N take the types 0 to 6 in turn, so K is type 3, the last one listed, and L
  // is the network drive.
  for (int i = 0; i < 7; ++i) addVolume(static_cast<char>('H' + i), "v", 512, 1 << 20, types[i]);
  createAndShow();
  EXPECT_EQ(form->drive0.Items.all(), (std::vector<std::string>{"H:  v", "I:  v", "J:  v", "K:  v"}));
  for (const auto& open : fake.devices.opens()) EXPECT_NE(open.name, "\\\\.\\L:");
}

TEST_F(DiskList, ADeviceFailingAnyProbeIsSkippedWithoutMessage) {
  const Op failing[] = {Op::Open, Op::Geometry, Op::Length, Op::Read};
  char letter = 'M';
  // Each of the volumes M to P fails at a different step, so a scan that ignores one kind of
  // failure shows one row too many.
  for (Op op : failing) addVolume(letter++, "bad", 512, 1 << 20).faults.push_back({op, 21});
  addVolume('S', "ok", 512, 1 << 20);
  addDisk(0, 512, 1 << 20).faults.push_back({Op::Read, 21});
  addDisk(1, 0, 1 << 20);      // no sector size
  addDisk(2, 99999, 1 << 20);  // an absurd one
  addDisk(3, 512, 100);        // shorter than its first sector
  addDisk(4, 512, 1 << 30);
  // No medium was added for this disk, so its open failure is set by name.
  fake.devices.openFaults["\\\\.\\PhysicalDrive5"] = 5;
  createAndShow();

  EXPECT_EQ(form->drive0.Items.all(), (std::vector<std::string>{"S:  ok", "PhysicalDrive4   1 GB"}));
  EXPECT_TRUE(fake.dialogs.shown.empty());
  EXPECT_EQ(fake.devices.openHandleCount(), 0);
}

TEST_F(DiskList, ProbesReadOnlyAsAListingAndNeverPastDiskNine) {
  // Disks 10 and 11 exist and would answer, so the ten rows show that the scan itself stops at
  // number 9.
  for (int n = 0; n <= 11; ++n) addDisk(n, 512, 1 << 20);
  createAndShow();
  EXPECT_EQ(form->drive0.Items.Count(), 10);
  for (const auto& open : fake.devices.opens()) {
    EXPECT_EQ(open.mode, platform::OpenMode::Probe) << open.name;
    EXPECT_NE(open.name, "\\\\.\\PhysicalDrive10");
    EXPECT_NE(open.name, "\\\\.\\CdRom10");
  }
}

TEST_F(DiskList, ListsEveryDeviceWithoutAFixedLimit) {
  for (char letter = 'A'; letter <= 'Z'; ++letter) addVolume(letter, "", 512, 1 << 20);
  for (int n = 0; n < 10; ++n) addDisk(n, 512, 1 << 20);
  createAndShow();
  EXPECT_EQ(form->drive0.Items.Count(), 36);
  EXPECT_EQ(form->diskcount, 36);
  // 26 letters and 10 disks make 36 rows, so index 35 is the last, PhysicalDrive9, with 1048576 /
  // 512 = 2048 sectors.
  form->drive0.userPick(35);
  EXPECT_EQ(form->drive0.Text.get(), "PhysicalDrive9   0 GB");
  EXPECT_EQ(form->sectors0.Caption.get(), "2048");
}

TEST_F(DiskList, RefreshListsACardInsertedSince) {
  addVolume('E', "CARD", 512, 1 << 20).faults.push_back({Op::Open, 21});
  createAndShow();
  EXPECT_EQ(form->drive1.Items.Count(), 0);
  fake.devices.find("\\\\.\\E:")->faults.clear();
  form->TabControl1.userSelect(1);
  // The scan in createAndShow has already looked at the volumes, so the count is taken here and
  // just the difference is checked.
  const int looks = fake.shell.looks;
  form->refresh1.Click();
  EXPECT_EQ(form->drive1.Items.all(), std::vector<std::string>{"E:  CARD"});
  EXPECT_EQ(form->disklist.size(), 1u);
  // The listing's labels, drive types and free space come from one look at the volumes.
  EXPECT_EQ(fake.shell.looks - looks, 1);
}

TEST_F(DiskList, RefreshOnEitherPageResetsBothPages) {
  addVolume('C', "System", 512, 1 << 30);
  addDisk(0, 512, 500107862016);
  createAndShow();
  // Each round fills both pages again, as the refresh of the round before has cleared them.
  for (vcl::TButton* refresh : {&form->refresh1, &form->refresh0}) {
    SCOPED_TRACE(refresh->Name());
    form->drive0.userPick(1);
    form->image0.Text = "C:\\images\\disk.dskraw";
    ASSERT_TRUE(form->start0.Enabled);
    form->TabControl1.userSelect(1);
    form->image1.Text = "C:\\images\\old.dskraw";
    // The image size captions are filled by hand with values other than the placeholders, so the
    // checks below can tell that the refresh reset them.
    form->imagesize1.Caption = "3";
    form->imagesizebyte1.Caption = "3221225472";
    form->drive1.userPick(0);
    ASSERT_TRUE(form->start1.Enabled);
    // The page that holds the button is selected before the click; for refresh0 this means going
    // back from page 1.
    form->TabControl1.userSelect(refresh == &form->refresh1 ? 1 : 0);

    refresh->Click();

    EXPECT_EQ(form->drive0.Text.get(), "Select Partition:");
    EXPECT_EQ(form->drive1.Text.get(), "Select Partition:");
    EXPECT_EQ(form->image0.Text.get(), "*.dskraw");
    EXPECT_EQ(form->image1.Text.get(), "*.dskraw");
    EXPECT_FALSE(form->start0.Enabled);
    EXPECT_FALSE(form->start1.Enabled);
    EXPECT_FALSE(form->saveas0.Enabled);
    EXPECT_EQ(captions0(), (std::vector<std::string>{"00000", "00000000000", "00000", "00000", "000000000000000"}));
    EXPECT_EQ(captions1(), (std::vector<std::string>{"00000", "00000000000", "00000", "00000", "000000000000000"}));
    EXPECT_EQ(form->imagesize1.Caption.get(), "00000");
    EXPECT_EQ(form->imagesizebyte1.Caption.get(), "000000000000000");
    // Adding the four marks covers the device and the image of both pages in one check; one left
    // set would count towards enabling Start later.
    EXPECT_EQ(form->drivechosen0 + form->imagechosen0 + form->drivechosen1 + form->imagechosen1, 0);
    // Two rows and not four: the new scan replaces the old rows instead of adding to them.
    EXPECT_EQ(form->drive0.Items.Count(), 2);
    EXPECT_EQ(form->diskcount, 2);
    EXPECT_EQ(form->disklist.size(), 2u);

    // No device is chosen any more: a file chosen next does not offer Start.
    form->image1.Text = "C:\\images\\new.dskraw";
    EXPECT_FALSE(form->start1.Enabled);
  }
}

TEST_F(DiskList, AClickWhoseTextMatchesNoRowFillsNothing) {
  addDisk(0, 512, 1 << 30);
  createAndShow();
  // The text is set and the click handler called directly, because userPick could not produce a
  // text that is in no row. The handler finds the entry by this text, and a miss leaves the
  // placeholder captions.
  form->drive0.Text = "PhysicalDrive7   1 GB";
  form->drive0Click(&form->drive0);
  EXPECT_EQ(form->sectors0.Caption.get(), "00000000000");
  // The search ignores letter case, as the combo's own does.
  form->drive0.Text = "physicaldrive0   1 gb";
  form->drive0Click(&form->drive0);
  EXPECT_EQ(form->sectors0.Caption.get(), "2097152");
}

}  // namespace
