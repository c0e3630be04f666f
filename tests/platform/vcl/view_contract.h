// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What every view of the component model must do, written once and run against each view (Qt
// offscreen, Win32 under Wine). A view's test file supplies a driver with the user's hands on its
// native controls and a screen reader's eyes, and instantiates the suite with it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/vcl.h"

namespace viewcontract {

// A small window with one of each control the contract is about.
class ContractForm : public vcl::TForm {
 public:
  ContractForm() : vcl::TForm(nullptr, "ContractForm") {
    Caption = "Contract";
    Width = 440;
    Height = 280;
    tabs.Tabs = {"First", "Second"};
    tabs.SetBounds(8, 8, 420, 200);
    frame.Caption = "Source";
    frame.SetBounds(16, 36, 400, 120);
    list.Style = vcl::TComboBoxStyle::csDropDownList;
    list.Text = "Select Partition:";
    list.SetBounds(24, 60, 177, 21);
    editable.Text = "Select Disc:";
    editable.SetBounds(210, 60, 177, 21);
    label.Caption = "Total Sectors:";
    label.SetBounds(24, 91, 71, 17);
    figure.Caption = "131072";
    figure.SetBounds(95, 91, 70, 17);
    button.Caption = "Start";
    button.SetBounds(24, 120, 70, 25);
    fileItem.Caption = "File";
    exitItem.Caption = "Exit";
    fileItem.Add(exitItem);
    linksItem.Caption = "Facebook";
    aboutItem.Caption = "About Sektoro";
    menu.Add(fileItem);
    menu.Add(linksItem);
    menu.Add(aboutItem);
    Menu = &menu;

    const auto record = [this](const std::string& what, const vcl::TComboBox& c) {
      return [this, what, &c](vcl::TObject*) { events.push_back(what + ":" + c.Text.get()); };
    };
    list.OnClick = record("click", list);
    list.OnChange = record("change", list);
    list.OnKeyPress = [this](vcl::TObject*, char& key) {
      events.push_back(std::string("key:") + key);
      key = 0;
    };
    editable.OnChange = record("change", editable);
    editable.OnKeyPress = [this](vcl::TObject*, char& key) { events.push_back(std::string("key:") + key); };
    button.OnClick = [this](vcl::TObject*) { events.push_back("button"); };
  }

  vcl::TTabControl tabs{this, "tabs"};
  vcl::TRadioGroup frame{this, "frame"};
  vcl::TComboBox list{this, "list"};
  vcl::TComboBox editable{this, "editable"};
  vcl::TStaticText label{this, "label"};
  vcl::TStaticText figure{this, "figure"};
  vcl::TButton button{this, "button"};
  vcl::TMainMenu menu{this, "menu"};
  vcl::TMenuItem fileItem{this, "fileItem"};
  vcl::TMenuItem exitItem{this, "exitItem"};
  vcl::TMenuItem linksItem{this, "linksItem"};
  vcl::TMenuItem aboutItem{this, "aboutItem"};
  std::vector<std::string> events;
};

// A view's driver: attach() builds the view on the form and shows it; the rest act and read
// through the native controls only.
//   void attach(ContractForm&);  void destroyView();
//   void pickRow(vcl::TComboBox&, int row);        as the user picks from the open list
//   void typeAtEnd(vcl::TComboBox&, char key);     a key typed with the cursor at the text's end
//   void clickButton(vcl::TButton&);
//   int shownRow(const vcl::TComboBox&);           the row the native box shows, -1 for none
//   std::string fieldText(const vcl::TComboBox&);  the text field of an editable box
//   bool shown(const vcl::TControl&);  bool enabled(const vcl::TControl&);
//   std::string accessibleName(const vcl::TControl&);  as a screen reader gets it
//   static constexpr bool kSelectorLabelledByFrame   (optional) a selector is named by its frame
//   std::vector<std::string> menuCaptions();       the menu bar's, access keys marked with '&'
//   void activate(bool formWindow);                the user brings the form's window (or another
//                                                  window) to the front and works in it
template <class Driver>
class ViewContract : public ::testing::Test {
 protected:
  ViewContract() { driver.attach(*form); }
  ~ViewContract() override { driver.destroyView(); }

  std::unique_ptr<ContractForm> form = std::make_unique<ContractForm>();
  Driver driver;
};

TYPED_TEST_SUITE_P(ViewContract);

TYPED_TEST_P(ViewContract, APickRunsTheModelsClickThenChangeAndShowsTheRow) {
  ContractForm& f = *this->form;
  f.list.Items.Add("C:  System");
  f.list.Items.Add("D:  Data");
  EXPECT_EQ(this->driver.shownRow(f.list), -1) << "the placeholder is no row";
  this->driver.pickRow(f.list, 1);
  EXPECT_EQ(f.events, (std::vector<std::string>{"click:D:  Data", "change:D:  Data"}));
  EXPECT_EQ(f.list.ItemIndex.get(), 1);
  EXPECT_EQ(this->driver.shownRow(f.list), 1);
}

TYPED_TEST_P(ViewContract, TheShownRowIsTheModelsEvenWhenItemIndexDisagrees) {
  ContractForm& f = *this->form;
  f.list.Items.Add("C:  System");
  f.list.Items.Add("D:  Data");
  f.list.Text = "D:  Data";
  f.list.ItemIndex = 0;  // stale: the text decides
  EXPECT_EQ(this->driver.shownRow(f.list), 1);
  f.list.Items.Clear();  // a rescan with the placeholder back
  f.list.Text = "Select Partition:";
  EXPECT_EQ(this->driver.shownRow(f.list), -1);
  f.editable.Items.Add("E:");
  f.editable.Text = "typed";
  EXPECT_EQ(this->driver.shownRow(f.editable), -1);
  EXPECT_EQ(this->driver.fieldText(f.editable), "typed");
  EXPECT_TRUE(f.events.empty()) << "the program's own changes raise no user events";
}

TYPED_TEST_P(ViewContract, TypedKeysGoThroughTheModelsKeyHandler) {
  ContractForm& f = *this->form;
  f.list.Items.Add("C:  System");
  this->driver.typeAtEnd(f.list, 'c');
  EXPECT_EQ(f.list.Text.get(), "Select Partition:") << "a list takes no typing";
  EXPECT_EQ(this->driver.shownRow(f.list), -1);
  f.editable.Text = "Dis";
  this->driver.typeAtEnd(f.editable, 'c');
  EXPECT_EQ(f.editable.Text.get(), "Disc");
  EXPECT_EQ(this->driver.fieldText(f.editable), "Disc");
  EXPECT_EQ(f.events, (std::vector<std::string>{"key:c", "key:c", "change:Disc"}));
}

TYPED_TEST_P(ViewContract, ButtonsEnabledAndShownFollowTheModel) {
  ContractForm& f = *this->form;
  this->driver.clickButton(f.button);
  f.button.Enabled = false;
  EXPECT_FALSE(this->driver.enabled(f.button));
  this->driver.clickButton(f.button);
  f.button.Enabled = true;
  f.button.Visible = false;
  EXPECT_FALSE(this->driver.shown(f.button));
  f.button.Visible = true;
  EXPECT_TRUE(this->driver.shown(f.button));
  EXPECT_TRUE(this->driver.enabled(f.button));
  EXPECT_EQ(f.events, (std::vector<std::string>{"button"}));
}

TYPED_TEST_P(ViewContract, ScreenReadersGetTheModelsNames) {
  ContractForm& f = *this->form;
  EXPECT_EQ(this->driver.accessibleName(f.figure), "Total Sectors: 131072");
  // A view that names a selector through a labelled-by relation to its frame (Qt on Linux) reads
  // the frame's title; one that names the selector itself reads its frame's title and "drive".
  if constexpr (requires { TypeParam::kSelectorLabelledByFrame; }) {
    EXPECT_EQ(this->driver.accessibleName(f.list), "Source");
  } else {
    EXPECT_EQ(this->driver.accessibleName(f.list), "Source drive");
  }
  EXPECT_EQ(this->driver.accessibleName(f.button), "Start");
  f.figure.Caption = "262144";  // a figure's name follows its value
  EXPECT_EQ(this->driver.accessibleName(f.figure), "Total Sectors: 262144");
}

TYPED_TEST_P(ViewContract, MenuItemsCarryAccessKeys) {
  EXPECT_EQ(this->driver.menuCaptions(), (std::vector<std::string>{"&File", "F&acebook", "About &Sektoro"}));
}

TYPED_TEST_P(ViewContract, AViewMayGoBeforeOrAfterItsForm) {
  ContractForm& f = *this->form;
  this->driver.destroyView();
  f.list.Items.Add("C:  System");  // reaches no native control (the sanitizer sees any that do)
  f.figure.Caption = "1";
  f.button.Enabled = false;
  this->driver.attach(f);
  this->form.reset();  // now the form first
  this->driver.destroyView();
}

TYPED_TEST_P(ViewContract, TheFormKnowsWhetherTheUserWorksInItsWindow) {
  ContractForm& f = *this->form;
  this->driver.activate(false);
  EXPECT_FALSE(f.Active);
  this->driver.activate(true);
  EXPECT_TRUE(f.Active);
  this->driver.activate(false);
  EXPECT_FALSE(f.Active);
}

REGISTER_TYPED_TEST_SUITE_P(ViewContract, APickRunsTheModelsClickThenChangeAndShowsTheRow,
                            TheShownRowIsTheModelsEvenWhenItemIndexDisagrees, TypedKeysGoThroughTheModelsKeyHandler,
                            ButtonsEnabledAndShownFollowTheModel, ScreenReadersGetTheModelsNames,
                            MenuItemsCarryAccessKeys, AViewMayGoBeforeOrAfterItsForm,
                            TheFormKnowsWhetherTheUserWorksInItsWindow);

}  // namespace viewcontract
