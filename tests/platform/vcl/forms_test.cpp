// SPDX-License-Identifier: GPL-3.0-or-later
// The parts of the component model the handlers rely on: event order, refusals, closing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "platform/vcl/vcl.h"

namespace {

// Plays the user on combo boxes, a button and a form built on the fake platform, then checks which
// handlers ran, in what order, and what state was left. Handlers record into local variables, so a
// refused action shows up as an unchanged list or count. The form test also follows a close from
// the handler's verdict through to the application's loop ending.
TEST(ComboBox, APickSetsTheTextThenClicksThenChanges) {
  fake::FakePlatform fake;
  vcl::TComboBox combo{nullptr, "combo"};
  combo.Items.Add("C:  System");
  combo.Items.Add("PhysicalDrive0   465 GB");
  std::vector<std::string> events;
  combo.OnClick = [&](vcl::TObject*) { events.push_back("click " + combo.Text.get()); };
  combo.OnChange = [&](vcl::TObject*) { events.push_back("change " + combo.Text.get()); };
  combo.userPick(1);
  combo.userPick(7);  // no such row
  EXPECT_EQ(events, (std::vector<std::string>{"click PhysicalDrive0   465 GB", "change PhysicalDrive0   465 GB"}));
  EXPECT_EQ(combo.ItemIndex.get(), 1);
}

TEST(ComboBox, ADropDownListRefusesTypingAndEditingEvenWithoutAKeyHandler) {
  fake::FakePlatform fake;
  vcl::TComboBox combo{nullptr, "combo"};
  combo.Style = vcl::TComboBoxStyle::csDropDownList;
  combo.Text = "Select Partition:";
  int changes = 0;
  combo.OnChange = [&](vcl::TObject*) { ++changes; };
  combo.userType('a');
  // If accepted, this edit would empty the text, so the prompt checked below would be gone.
  combo.userEdit("");
  EXPECT_EQ(combo.Text.get(), "Select Partition:");
  EXPECT_EQ(changes, 0);
}

TEST(Form, AnErrorEscapingAHandlerIsShownAndTheProgramGoesOn) {
  fake::FakePlatform fake;
  vcl::TButton button{nullptr, "button"};
  // The exception leaves the handler but not Click: its message arrives as the text of one dialog.
  button.OnClick = [](vcl::TObject*) { throw vcl::EConvertError("'x' is not a valid integer value."); };
  button.Click();
  ASSERT_EQ(fake.dialogs.shown.size(), 1u);
  EXPECT_EQ(fake.dialogs.shown[0].text, "'x' is not a valid integer value.");
  EXPECT_EQ(fake.dialogs.shown[0].caption, "Sektoro");
  // A disabled button does not run its handler, so the dialog count stays at 1.
  button.Enabled = false;
  button.Click();
  EXPECT_EQ(fake.dialogs.shown.size(), 1u);
}

TEST(Form, ARefusedCloseKeepsTheMainFormAndAnAcceptedOneEndsTheLoop) {
  fake::FakePlatform fake;
  vcl::TForm form{nullptr, "form"};
  // Makes this the main form, whose accepted close sets Terminated.
  fake.application.MainForm = &form;
  int shows = 0;
  form.OnShow = [&](vcl::TObject*) { ++shows; };
  bool refuse = true;
  form.OnClose = [&](vcl::TObject*, vcl::TCloseAction& action) {
    // The action comes in by reference: caNone keeps the form visible, and leaving it untouched
    // lets the close go ahead.
    if (refuse) action = vcl::TCloseAction::caNone;
  };
  form.Show();
  form.Show();  // already shown: comes to the front only
  EXPECT_EQ(shows, 1);
  EXPECT_EQ(form.FrontRequests.get(), 1u);
  form.Close();
  EXPECT_TRUE(form.Visible);
  EXPECT_FALSE(fake.application.Terminated());
  refuse = false;
  form.Close();
  EXPECT_FALSE(form.Visible);
  EXPECT_TRUE(fake.application.Terminated());
}

}  // namespace
