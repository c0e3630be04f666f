// SPDX-License-Identifier: GPL-3.0-or-later
// "Save As...": the name checks, the free-space check and the extension.
#include <gtest/gtest.h>

#include "support/copy_fixture.h"

namespace {

constexpr std::uint64_t kGb = 1ull << 30;
constexpr const char* kExists = "File name exists!";
constexpr const char* kNoRoom = "Not enough free space!";

class SaveAsTest : public testsupport::CopyFixture {
 protected:
  void SetUp() override {
    CopyFixture::SetUp();
    fake.shell.letters['D'].freeBytes = 100 * kGb;
    fake.shell.letters['E'].freeBytes = 100 * kGb;
    form->drivesize0.Caption = "10";
    form->drivesize2.Caption = "1";
  }
  // The Save As handler itself, on the source's captions as a pick would fill them: these tests
  // are of the name rules; when the page offers the button is the change rules' (and the copy
  // tests choose their files through the enabled button).
  static void press(vcl::TButton& button) { button.OnClick(&button); }
};

TEST_F(SaveAsTest, ExtensionIsAddedUnlessTheNameEndsInIt) {
  const struct {
    const char* chosen;
    const char* field;
  } cases[] = {{"D:\\backup", "D:\\backup.dskraw"},
               {"D:\\Backup.DSKRAW", "D:\\Backup.DSKRAW"},
               {"D:\\disk.img", "D:\\disk.img.dskraw"},
               {"D:\\x", "D:\\x.dskraw"},
               {"D:\\small.dskraw.zst", "D:\\small.dskraw.zst"},
               {"D:\\small.DSKRAW.ZST", "D:\\small.DSKRAW.ZST"},
               {"D:\\small.zst", "D:\\small.zst.dskraw"}};
  for (const auto& c : cases) {
    fake.dialogs.fileAnswers = {std::string(c.chosen)};
    press(form->saveas0);
    EXPECT_EQ(form->image0.Text.get(), c.field);
  }
  EXPECT_TRUE(fake.dialogs.shown.empty());
  EXPECT_EQ(fake.dialogs.fileDialogFilters.back(), "*.dskraw | *.dskraw | *.dskraw.zst | *.dskraw.zst");

  const struct {
    const char* chosen;
    const char* field;
  } isoCases[] = {{"E:\\disc.ISO", "E:\\disc.ISO"}, {"E:\\disc", "E:\\disc.iso"}, {"E:\\iso", "E:\\iso.iso"}};
  for (const auto& c : isoCases) {
    fake.dialogs.fileAnswers = {std::string(c.chosen)};
    press(form->saveas2);
    EXPECT_EQ(form->image2.Text.get(), c.field);
  }
  EXPECT_EQ(fake.dialogs.fileDialogFilters.back(), "*.iso | *.iso");
  EXPECT_TRUE(fake.devices.created().empty());
}

TEST_F(SaveAsTest, ExistingNameWithOrWithoutTheExtensionIsRefusedAndTheDialogOpensAgain) {
  fake.devices.addFile("D:\\a.dskraw.dskraw");
  fake.devices.addFile("D:\\b.dskraw");
  fake.devices.addFile("D:\\c");
  fake.dialogs.fileAnswers = {std::string("D:\\a.dskraw"), std::string("D:\\b"), std::string("D:\\c"),
                              std::string("D:\\d")};
  press(form->saveas0);
  EXPECT_EQ(fake.dialogs.texts(), (std::vector<std::string>{kExists, kExists, kExists}));
  EXPECT_EQ(fake.dialogs.shown[0].caption, "Error");
  EXPECT_EQ(fake.dialogs.shown[0].icon, platform::MsgIcon::Error);
  EXPECT_EQ(fake.dialogs.fileDialogFilters.size(), 4u);
  EXPECT_EQ(form->image0.Text.get(), "D:\\d.dskraw");
}

TEST_F(SaveAsTest, FreeSpaceMustExceedTheSourceInWholeGigabytes) {
  const struct {
    const char* sourceGb;
    std::uint64_t freeBytes;
    bool accepted;
  } cases[] = {{"10", 10 * kGb, false},
               {"10", 11 * kGb, true},
               {"10", 11 * kGb - 1, false},
               {"9", 10 * kGb + kGb / 2, true},
               {"0", kGb, true},
               {"0", kGb - 1, false},
               {"0", 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.sourceGb) + " " + std::to_string(c.freeBytes));
    fake.dialogs.shown.clear();
    form->image0.Text = "*.dskraw";
    form->drivesize0.Caption = c.sourceGb;
    fake.shell.letters['D'].freeBytes = c.freeBytes;
    fake.dialogs.fileAnswers = {std::string("D:\\img"), std::nullopt};
    press(form->saveas0);
    EXPECT_EQ(form->image0.Text.get(), c.accepted ? "D:\\img.dskraw" : "*.dskraw");
    EXPECT_EQ(fake.dialogs.texts(), c.accepted ? std::vector<std::string>{} : std::vector<std::string>{kNoRoom});
  }
}

TEST_F(SaveAsTest, IsoIsCheckedAgainstTheDiscsSize) {
  form->drivesize0.Caption = "0";
  form->drivesize2.Caption = "5";
  fake.shell.letters['E'].freeBytes = 5 * kGb;
  fake.dialogs.fileAnswers = {std::string("E:\\disc"), std::nullopt};
  press(form->saveas2);
  EXPECT_EQ(fake.dialogs.texts(), std::vector<std::string>{kNoRoom});
  EXPECT_EQ(form->image2.Text.get(), "*.iso");
}

// A volume whose free space cannot be learnt (a network path, a drive that is not ready) counts
// as full.
TEST_F(SaveAsTest, UnknownFreeSpaceIsRefused) {
  fake.shell.letters['N'] = {};
  fake.dialogs.fileAnswers = {std::string("N:\\img"), std::string("\\\\server\\share\\img"), std::nullopt};
  press(form->saveas0);
  EXPECT_EQ(fake.dialogs.texts(), (std::vector<std::string>{kNoRoom, kNoRoom}));
  EXPECT_EQ(form->image0.Text.get(), "*.dskraw");
}

TEST_F(SaveAsTest, CancelOrAnEmptyNameAtAnyRoundLeavesTheField) {
  form->image0.Text = "D:\\before.dskraw";
  fake.devices.addFile("D:\\taken.dskraw");
  const std::vector<std::deque<std::optional<std::string>>> scripts = {
      {std::nullopt},
      {std::string()},
      {std::string("D:\\taken"), std::nullopt},
      {std::string("D:\\taken"), std::string("D:\\taken.dskraw"), std::string()},
  };
  for (const auto& script : scripts) {
    fake.dialogs.fileAnswers = script;
    press(form->saveas0);
    EXPECT_EQ(form->image0.Text.get(), "D:\\before.dskraw");
    EXPECT_TRUE(fake.dialogs.fileAnswers.empty());
  }
}

}  // namespace

// A FAT or FAT32 volume holds no file of 4 GiB or more: such a name is refused at once, with a
// text that says why, rather than the copy failing at its 4 GiB mark.
TEST_F(SaveAsTest, ImagesTooLargeForTheVolumesFileSystemAreRefusedBeforeStarting) {
  constexpr const char* kTooBig =
      "The image is 4 GB or larger, more than one file on a FAT or FAT32 volume can hold. Choose a folder on an "
      "NTFS or exFAT volume.";
  fake.shell.letters['F'].freeBytes = 100 * kGb;
  fake.shell.letters['F'].largestFile = 0xFFFFFFFFu;
  form->drivesize0.Caption = "3";
  const struct {
    const char* sourceBytes;
    const char* chosen;
    bool accepted;
  } cases[] = {{"4294967296", "F:\\img", false},
               {"4294967295", "F:\\img", true},
               {"64000000000", "F:\\img", false},
               {"64000000000", "D:\\img", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.sourceBytes) + " " + c.chosen);
    fake.dialogs.shown.clear();
    form->image0.Text = "*.dskraw";
    form->sizeinbytes0.Caption = c.sourceBytes;
    fake.dialogs.fileAnswers = {std::string(c.chosen), std::nullopt};
    press(form->saveas0);
    EXPECT_EQ(form->image0.Text.get(), c.accepted ? std::string(c.chosen) + ".dskraw" : "*.dskraw");
    EXPECT_EQ(fake.dialogs.texts(), c.accepted ? std::vector<std::string>{} : std::vector<std::string>{kTooBig});
  }

  // The ISO of a dual-layer disc onto a FAT32 stick, then into another folder: the dialog opens again.
  fake.shell.letters['E'].largestFile = 0xFFFFFFFFu;
  fake.dialogs.shown.clear();
  form->sizeinbytes2.Caption = "8547991552";
  fake.dialogs.fileAnswers = {std::string("E:\\disc"), std::string("D:\\disc")};
  press(form->saveas2);
  EXPECT_EQ(fake.dialogs.texts(), std::vector<std::string>{kTooBig});
  EXPECT_EQ(form->image2.Text.get(), "D:\\disc.iso");
}
