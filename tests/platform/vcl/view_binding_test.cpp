// SPDX-License-Identifier: GPL-3.0-or-later
// The model's side of both views: subscriptions that end safely in either order, the row a
// selector shows, where a typed key goes, menu access keys, stacking and Tab order.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "platform/vcl/vcl.h"
#include "support/form_fixture.h"

namespace {

TEST(Subscription, EndsWithTheViewAndOutlivesTheModel) {
  auto value = std::make_unique<vcl::Property<int>>(0);
  int seen = 0;
  {
    vcl::Subscription watch = value->watch([&]() { ++seen; });
    *value = 1;
  }
  *value = 2;  // the subscription has ended
  EXPECT_EQ(seen, 1);

  vcl::Subscription late = value->watch([&]() { ++seen; });
  value.reset();  // the model goes first
  EXPECT_FALSE(late.active());
  late.reset();  // and ending the subscription then touches nothing (the sanitizer would see it)
}

TEST(Subscription, AWatcherMayEndItsOwnSubscriptionWhileNotified) {
  vcl::Property<int> value{0};
  int first = 0;
  int second = 0;
  vcl::Subscription one;
  one = value.watch([&]() {
    ++first;
    one.reset();
  });
  const vcl::Subscription two = value.watch([&]() { ++second; });
  value = 1;
  value = 2;
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
}

TEST(ComboBox, ShownRowFollowsTheTextWhenItemIndexDisagrees) {
  struct Case {
    std::vector<std::string> rows;
    std::string text;
    int itemIndex;
    int shown;
  };
  const Case cases[] = {
      {{"C:", "D:"}, "D:", 1, 1},                  // agree
      {{"C:", "D:"}, "D:", 0, 1},                  // stale index: the text's row
      {{"C:", "D:", "C:"}, "C:", 2, 2},            // a duplicate row: the index decides
      {{"C:", "D:"}, "Select Partition:", 0, -1},  // a placeholder is no row
      {{"C:", "D:"}, "d:", -1, -1},                // shown as it is: the text differs from the row
      {{}, "Select Disc:", 3, -1},                 // index out of the rows
  };
  for (const Case& c : cases) {
    vcl::TComboBox combo{nullptr, "combo"};
    for (const std::string& row : c.rows) combo.Items.Add(row);
    combo.Text = c.text;
    combo.ItemIndex = c.itemIndex;
    EXPECT_EQ(combo.shownRow(), c.shown) << c.text << " at " << c.itemIndex;
  }
}

TEST(ComboBox, ATypedKeyTakesOneRouteInEveryView) {
  struct Case {
    const char* what;
    vcl::TComboBoxStyle style;
    bool discardInHandler;
    bool atEnd;
    vcl::KeyRoute route;
    const char* text;
  };
  using enum vcl::TComboBoxStyle;
  const Case cases[] = {
      {"editable, at the end", csDropDown, false, true, vcl::KeyRoute::Appended, "abx"},
      {"editable, in the middle", csDropDown, false, false, vcl::KeyRoute::ToField, "ab"},
      {"discarded by the handler", csDropDown, true, false, vcl::KeyRoute::Discarded, "ab"},
      {"a list takes no typing", csDropDownList, false, true, vcl::KeyRoute::Discarded, "ab"},
  };
  for (const Case& c : cases) {
    fake::FakePlatform fake;
    vcl::TComboBox combo{nullptr, "combo"};
    combo.Style = c.style;
    combo.Text = "ab";
    int keys = 0;
    int changes = 0;
    combo.OnKeyPress = [&](vcl::TObject*, char& key) {
      ++keys;
      if (c.discardInHandler) key = 0;
    };
    combo.OnChange = [&](vcl::TObject*) { ++changes; };
    EXPECT_EQ(combo.userKey('x', c.atEnd), c.route) << c.what;
    EXPECT_EQ(keys, 1) << c.what << ": the key handler sees every key";
    EXPECT_EQ(combo.Text.get(), c.text) << c.what;
    EXPECT_EQ(changes, c.route == vcl::KeyRoute::Appended ? 1 : 0) << c.what;
  }
  vcl::TComboBox disabled{nullptr, "disabled"};
  disabled.Enabled = false;
  bool asked = false;
  disabled.OnKeyPress = [&](vcl::TObject*, char&) { asked = true; };
  EXPECT_EQ(disabled.userKey('x', true), vcl::KeyRoute::Discarded);
  EXPECT_FALSE(asked);
}

TEST(AccessKeys, EachSiblingGetsItsOwnLetterWordStartsFirst) {
  EXPECT_EQ(vcl::withAccessKeys({"File", "Facebook", "About Sektoro"}),
            (std::vector<std::string>{"&File", "F&acebook", "About &Sektoro"}));
  EXPECT_EQ(vcl::withAccessKeys({"Exit"}), (std::vector<std::string>{"&Exit"}));
  // A literal '&' is doubled; a caption with no free letter gets no key.
  EXPECT_EQ(vcl::withAccessKeys({"Save & Go", "S", "-"}), (std::vector<std::string>{"&Save && Go", "S", "-"}));
}

class MainWindowBinding : public testsupport::FormFixture {};

TEST_F(MainWindowBinding, TabStripIsBehindFramesBehindTheOtherControls) {
  create();
  const std::vector<vcl::TControl*> order = vcl::paintOrder(*form);
  const auto at = [&order](const vcl::TControl& c) {
    return std::find(order.begin(), order.end(), &c) - order.begin();
  };
  EXPECT_EQ(at(form->TabControl1), 0);
  for (const vcl::TControl* frame : {&form->source0, &form->destination0, &form->source3, &form->destination3}) {
    EXPECT_LT(at(*frame), at(form->drive0));
    EXPECT_LT(at(*frame), at(form->CheckBox1));
  }
  EXPECT_LT(at(form->drive0), at(form->refresh0)) << "the rest keeps the order they were made in";
}

TEST_F(MainWindowBinding, FocusChainIsThePageInReadingOrderWithoutDisabledOrHiddenControls) {
  createAndShow();
  const auto names = [this]() {
    std::vector<std::string> chain;
    for (const vcl::TControl* c : vcl::focusChain(*form)) chain.push_back(c->Name());
    return chain;
  };
  // At start "Save As...", "Start" and "Cancel" are disabled.
  EXPECT_EQ(names(),
            (std::vector<std::string>{"TabControl1", "drive0", "refresh0", "image0", "CheckBox1", "CheckBox2"}));
  form->TabControl1.userSelect(3);
  form->erase3.Enabled = true;
  EXPECT_EQ(names(), (std::vector<std::string>{"TabControl1", "image3", "browse3", "drive3", "refresh3", "erase3",
                                               "CheckBox1", "CheckBox2"}));
}

TEST_F(MainWindowBinding, TheClockReadsOnceAndEachSelectorIsLabelledByItsOwnPagesFrame) {
  create();
  form->sekonda.Caption = "07";
  EXPECT_EQ(vcl::accessibleName(form->ora), "Elapsed time 00:00:07");
  EXPECT_FALSE(vcl::readWithPrevious(form->ora));
  for (const vcl::TControl* part : {&form->StaticText7, &form->minuti, &form->StaticText6, &form->sekonda}) {
    EXPECT_TRUE(vcl::readWithPrevious(*part)) << part->Name();
  }
  // A label and its figure are two texts, each read once.
  EXPECT_FALSE(vcl::readWithPrevious(form->totalsectors0));
  EXPECT_FALSE(vcl::readWithPrevious(form->sectors0));
  EXPECT_EQ(vcl::labellingFrame(form->drive0), &form->source0);
  EXPECT_EQ(vcl::labellingFrame(form->drive1), &form->destination1);
  EXPECT_EQ(vcl::labellingFrame(form->drive3), &form->destination3);
  EXPECT_EQ(vcl::labellingFrame(form->refresh0), &form->source0);
  EXPECT_EQ(vcl::labellingFrame(form->CheckBox1), nullptr);
}

}  // namespace
