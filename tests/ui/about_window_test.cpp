// SPDX-License-Identifier: GPL-3.0-or-later
// The About window and the link menu.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "sektoro_version.h"
#include "support/form_fixture.h"
#include "ui/links.h"

namespace {

// Drives the main form's menu entries and the About window's buttons with simulated clicks, then
// reads back window properties and the addresses collected in the fake shell. SetUp creates and
// shows the forms before each test body, so the tests can use form and about at once. GoogleTest
// builds a new fixture object per test, so each test clicks its own way to the state it needs.
// Expected link captions and addresses come from the ui tables, the version from the build's
// macro.
class AboutWindow : public testsupport::FormFixture {
 protected:
  void SetUp() override { createAndShow(); }
};

TEST_F(AboutWindow, IsADialogOnTopOfTheMainWindowWithItsContent) {
  EXPECT_FALSE(about->Visible);
  EXPECT_EQ(about->Caption.get(), "About");
  EXPECT_EQ(about->BorderStyle.get(), vcl::TFormBorderStyle::bsDialog);
  EXPECT_EQ(about->FormStyle.get(), vcl::TFormStyle::fsStayOnTop);
  EXPECT_EQ(about->Position.get(), vcl::TPosition::poMainFormCenter);
  EXPECT_EQ(about->ClientWidth.get(), 587);
  EXPECT_EQ(about->ClientHeight.get(), 256);
  // The build's one version number, in the window's form "Sektoro   V.1.0".
  EXPECT_EQ(about->StaticText1.Caption.get(), std::string("Sektoro   V.") + SEKTORO_VERSION);
  EXPECT_EQ(about->StaticText4.Caption.get(), "GPL-3.0-or-later");
  EXPECT_EQ(about->Button1.Caption.get(), "OK");
  EXPECT_EQ(about->Button2.Caption.get(), "Donate with Paypal.");
  EXPECT_EQ(about->Image1.Picture.get(), "about_logo");
  EXPECT_EQ(about->Image2.Picture.get(), "about_banner");
  for (const vcl::TStaticText* line : {&about->StaticText2, &about->StaticText3, &about->StaticText4}) {
    EXPECT_FALSE(line->Caption.get().empty()) << line->Name();
  }
}

TEST_F(AboutWindow, ShowsFromTheMenuComesToTheFrontAndHidesOnOkOrClose) {
  form->IZOTI.Click();
  EXPECT_TRUE(about->Visible);
  // Taken while the window is already visible, so the second menu click must add exactly one front
  // request rather than rely on the window being shown anew.
  const unsigned fronts = about->FrontRequests;
  form->IZOTI.Click();
  EXPECT_TRUE(about->Visible);
  EXPECT_EQ(about->FrontRequests.get(), fronts + 1);

  about->Button1.Click();
  EXPECT_FALSE(about->Visible);
  form->IZOTI.Click();
  EXPECT_TRUE(about->Visible);
  EXPECT_EQ(about->StaticText1.Caption.get(), std::string("Sektoro   V.") + SEKTORO_VERSION);

  about->Close();
  EXPECT_FALSE(about->Visible);
  EXPECT_TRUE(form->Visible);
  // Closing About must only hide it: the main form stays visible and the application keeps
  // running.
  EXPECT_FALSE(fake.application.Terminated());
}

TEST_F(AboutWindow, DonationOpensOnePageAndLeavesTheWindowOpen) {
  form->IZOTI.Click();
  about->Button2.Click();
  // Comparing the whole list also catches a second page opened by the same click.
  EXPECT_EQ(fake.shell.openedLinks, std::vector<std::string>{ui::kDonationAddress});
  EXPECT_TRUE(about->Visible);
  EXPECT_LE(std::string(ui::kDonationAddress).size(), 98u);
}

TEST_F(AboutWindow, EachLinkEntryOpensItsOwnPage) {
  // ASSERT, not EXPECT: a shorter menu must end the test before Items[1] is indexed.
  ASSERT_EQ(form->MainMenu1.Items.size(), 3u);
  EXPECT_EQ(form->MainMenu1.Items[1], &form->facebook);
  EXPECT_EQ(form->facebook.Caption.get(), "Facebook");
  ASSERT_EQ(form->facebook.Items.size(), 9u);
  const std::string page0Text = form->drive0.Text;
  std::set<std::string> captions;
  for (std::size_t i = 0; i < form->facebook.Items.size(); ++i) {
    vcl::TMenuItem* entry = form->facebook.Items[i];
    captions.insert(entry->Caption);
    entry->Click();
    // The list grows across clicks, so the first entry must leave 1 address and the ninth 9.
    // Stopping here also keeps back() off an empty list.
    ASSERT_EQ(fake.shell.openedLinks.size(), i + 1);
    EXPECT_EQ(fake.shell.openedLinks.back(), ui::kLinks[i].address);
    EXPECT_EQ(entry->Caption.get(), ui::kLinks[i].caption);
  }
  // A set drops duplicates, so nine entries left means nine different addresses; the comparison
  // with kLinks in the loop would still pass if that table repeated one.
  const std::set<std::string> addresses(fake.shell.openedLinks.begin(), fake.shell.openedLinks.end());
  EXPECT_EQ(addresses.size(), 9u);
  EXPECT_EQ(captions.size(), 9u);
  EXPECT_EQ(form->drive0.Text.get(), page0Text);
  EXPECT_FALSE(about->Visible);
}

}  // namespace
