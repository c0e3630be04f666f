// SPDX-License-Identifier: GPL-3.0-or-later
// "Browse...": the chosen name as it is, and the file's size in bytes and in whole GB.
#include <gtest/gtest.h>

#include "support/copy_fixture.h"

namespace {

class BrowseTest : public testsupport::CopyFixture {};

TEST_F(BrowseTest, SizesInBytesAndWholeGigabytes) {
  const struct {
    std::uint64_t length;
    const char* bytes;
    const char* gb;
  } cases[] = {{4700372992ull, "4700372992", "4"},
               {1073741823ull, "1073741823", "0"},
               {1073741824ull, "1073741824", "1"},
               {0, "0", "0"}};
  for (const auto& c : cases) {
    fake.devices.addPatternFile("D:\\f.dskraw", c.length);
    fake.dialogs.fileAnswers = {std::string("D:\\f.dskraw")};
    showPage(1);
    click(form->browse1);
    EXPECT_EQ(form->image1.Text.get(), "D:\\f.dskraw");
    EXPECT_EQ(form->imagesizebyte1.Caption.get(), c.bytes);
    EXPECT_EQ(form->imagesize1.Caption.get(), c.gb);
    EXPECT_EQ(form->palidhje.Caption.get(), "The operation completed successfully.\r\n");
    form->image1.Text = "*.dskraw";
  }
  EXPECT_EQ(fake.dialogs.fileDialogFilters.back(),
            "*.dskraw | *.dskraw | Compressed images | *.zst;*.xz;*.gz;*.bz2;*.zip | All files | *");
  // Opened as the restore opens it: a compressed image is measured by what it decodes to.
  EXPECT_EQ(fake.devices.opens().back().mode, platform::OpenMode::ReadImage);
  EXPECT_EQ(fake.devices.openHandleCount(), 0);
}

TEST_F(BrowseTest, PageThreeTakesAnyNameAsChosen) {
  fake.devices.addPatternFile("E:\\disc.img", 4700372992ull);
  fake.dialogs.fileAnswers = {std::string("E:\\disc.img")};
  showPage(3);
  click(form->browse3);
  EXPECT_EQ(form->image3.Text.get(), "E:\\disc.img");
  EXPECT_EQ(form->imagesizebyte3.Caption.get(), "4700372992");
  EXPECT_EQ(form->imagesize3.Caption.get(), "4");
  EXPECT_EQ(fake.dialogs.fileDialogFilters.back(), "*.iso | *.iso");
}

// A file that cannot be opened still becomes the field's text; its size is unknown and shows as
// the zero texts, and the system's text for the failure goes to the hidden caption.
TEST_F(BrowseTest, FileThatCannotBeOpened) {
  form->imagesizebyte1.Caption = "123";
  form->imagesize1.Caption = "9";
  fake.dialogs.fileAnswers = {std::string("D:\\missing.dskraw")};
  showPage(1);
  click(form->browse1);
  EXPECT_EQ(form->image1.Text.get(), "D:\\missing.dskraw");
  EXPECT_EQ(form->imagesizebyte1.Caption.get(), "000000000000000");
  EXPECT_EQ(form->imagesize1.Caption.get(), "00000");
  EXPECT_EQ(form->palidhje.Caption.get(), "The system cannot find the file specified.\r\n");
  EXPECT_TRUE(fake.dialogs.shown.empty());
}

TEST_F(BrowseTest, CancelOrEmptyNameChangesNothing) {
  form->image3.Text = "E:\\old.iso";
  form->imagesizebyte3.Caption = "2048";
  for (const std::optional<std::string>& answer : {std::optional<std::string>(), std::optional<std::string>("")}) {
    fake.dialogs.fileAnswers = {answer};
    showPage(3);
    click(form->browse3);
    EXPECT_EQ(form->image3.Text.get(), "E:\\old.iso");
    EXPECT_EQ(form->imagesizebyte3.Caption.get(), "2048");
  }
  EXPECT_TRUE(fake.devices.opens().empty());
}

}  // namespace
