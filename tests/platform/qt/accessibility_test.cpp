// SPDX-License-Identifier: GPL-3.0-or-later
// A screen reader's and a keyboard user's view of the main window: every shown control has a
// name (figures with their labels), and Tab walks each page in reading order.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QSet>
#include <QTabBar>
#include <QTest>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/qt/accessible_tree.h"
#include "platform/qt/demo_devices.h"
#include "platform/qt/qt_view_fixture.h"

namespace {

using testsupport::AccessibleNode;

// Checks what the accessibility layer reports for the main window against the form model behind
// it. The fixture adds the demo devices before it builds and shows the window and then attaches
// the view, so a test starts with rows in its selectors. Tests change the model or act on the real
// widgets, then read either one widget's accessible name or the flat list that mainTree() makes.
// That list is a snapshot of names, values and selection, so it has to be taken again after a
// change.
class QtAccessibility : public testsupport::QtViewFixture {
 protected:
  void SetUp() override {
    testsupport::addDemoDevices(fake);
    createAndShow();
    attach();
  }
  // The assertion confirms that the click reached the model. A failure returns only from this
  // helper, so the calling test is marked failed but runs on.
  void selectPage(int page) {
    tabBar()->setCurrentIndex(page);  // as a click on the tab
    ASSERT_EQ(form->TabControl1.TabIndex.get(), page);
  }
  // The name of the control a widget shows: the tab strip's tabs and a field inside a selector
  // count as their control.
  QString controlNameOf(QWidget* widget) const {
    // Focus may sit on an unnamed inner widget, or on one with a Qt internal name such as
    // "qt_...", so the search climbs to the nearest other name. A control whose own name began
    // with a lower-case q would be passed over too.
    for (QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
      if (!w->objectName().isEmpty() && w->objectName().front() != QLatin1Char('q')) return w->objectName();
    }
    return {};
  }
  std::vector<AccessibleNode> mainTree() { return testsupport::accessibleTree(&view->mainWindow()); }
};

// Checks in both directions: the first loop finds tree nodes without a name, the second finds
// model controls that have no node at all, which the first could not notice.
TEST_F(QtAccessibility, EveryShownControlOfEveryPageHasAName) {
  for (int page = 0; page < 4; ++page) {
    SCOPED_TRACE(page);
    selectPage(page);
    QSet<QWidget*> named;
    for (const AccessibleNode& node : mainTree()) {
      // Nodes without a widget, and widgets without an object name, cannot be matched to a control
      // and are left out of the set.
      if (node.widget == nullptr || node.widget->objectName().isEmpty()) continue;
      EXPECT_FALSE(node.name.trimmed().isEmpty()) << node.widget->objectName().toStdString() << " has no name";
      named.insert(node.widget);
    }
    // The walk reached every shown control of the model.
    for (vcl::TComponent* component : form->Components()) {
      auto* control = dynamic_cast<vcl::TControl*>(component);
      // The cast gives null for components that are not controls, and this test comes first
      // because the two helpers need a control to refer to.
      if (control == nullptr || !vcl::shownOnForm(*control) || vcl::readWithPrevious(*control)) continue;
      QWidget* widget = view->mainWindow().widgetOf(*control);
      ASSERT_NE(widget, nullptr) << control->Name();
      EXPECT_TRUE(named.contains(widget)) << control->Name() << " is not in the accessible tree";
    }
  }
}

TEST_F(QtAccessibility, FiguresAreNamedWithTheirLabelsAndFollowTheirValues) {
  form->drive0.userPick(0);
  // Makes sure that the pick filled in a figure, or the comparisons below could pass on the
  // starting zeros.
  ASSERT_NE(form->sectors0.Caption.get(), faqja1::kZero11);
  // Asks the widget anew at each call, so a later call sees a name that changed in between.
  const auto nameOf = [this](const vcl::TControl& control) {
    return view->mainWindow().widgetOf(control)->accessibleName().toStdString();
  };
  EXPECT_EQ(nameOf(form->sectors0), "Total Sectors: " + form->sectors0.Caption.get());
  EXPECT_EQ(nameOf(form->bytepersector0), "Byte per Sector: " + form->bytepersector0.Caption.get());
  EXPECT_EQ(nameOf(form->freespace0), "Free Space in GB: " + form->freespace0.Caption.get());
  EXPECT_EQ(nameOf(form->drive0), "Source drive");
  EXPECT_EQ(nameOf(form->image0), "Destination file");
  EXPECT_EQ(nameOf(form->progresbar), "Progress");
  EXPECT_EQ(nameOf(form->CheckBox1), "When complete: Shut down");
  EXPECT_EQ(nameOf(form->minuti), "Elapsed time 00:00:00");
  form->sekonda.Caption = "07";
  // The seconds were changed but another clock field is asked, so a change to one part must renew
  // the name on the others.
  EXPECT_EQ(nameOf(form->ora), "Elapsed time 00:00:07");
  // The pages that share places name their own controls.
  selectPage(1);
  EXPECT_EQ(nameOf(form->image1), "Source file");
  EXPECT_EQ(nameOf(form->drive1), "Destination drive");
  EXPECT_EQ(nameOf(form->sectors1), "Total Sectors: " + form->sectors1.Caption.get());
  selectPage(3);
  EXPECT_EQ(nameOf(form->StaticText17), "Byte per Sector: 2048");
  EXPECT_EQ(nameOf(form->freesectors3), "Total Free Sectors: " + form->freesectors3.Caption.get());
  EXPECT_EQ(tabBar()->accessibleName().toStdString(), "Burn ISO Image to CD/DVD/BD");
}

// What a screen reader reads for each selector, from the tree as AT-SPI carries it: the frame's
// title through the labelled-by relation, every row before a pick and while the list is open, and
// after a pick the row it shows, selected among the rows.
TEST_F(QtAccessibility, EachSelectorReadsItsRowsItsFramesTitleAndThePickedRow) {
  struct Case {
    int page;
    vcl::TComboBox* selector;
    const char* frame;
  };
  for (const Case& c : {Case{0, &form->drive0, "Source"}, Case{1, &form->drive1, "Destination"},
                        Case{2, &form->drive2, "Source"}, Case{3, &form->drive3, "Destination"}}) {
    SCOPED_TRACE(c.selector->Name());
    selectPage(c.page);
    QWidget* box = view->mainWindow().widgetOf(*c.selector);
    // Returns an index rather than an iterator, since the tree is copied into the pair. The check
    // inside is an EXPECT because an ASSERT cannot return from a lambda that yields a value; a
    // missing node gives an index equal to the tree's size.
    const auto read = [this, box]() {
      std::vector<AccessibleNode> tree = mainTree();
      const auto at =
          std::find_if(tree.begin(), tree.end(), [box](const AccessibleNode& n) { return n.widget == box; });
      EXPECT_NE(at, tree.end()) << "not in the tree";
      return std::make_pair(tree, static_cast<std::size_t>(at - tree.begin()));
    };
    std::vector<QString> rows;
    for (const std::string& item : c.selector->Items.all()) rows.push_back(QString::fromStdString(item));
    ASSERT_FALSE(rows.empty()) << "the demo devices fill every selector";
    // The last row, so that rows.back() below is the picked one: with three rows the pick is 2.
    const int pick = static_cast<int>(rows.size()) - 1;

    auto [before, node] = read();
    // Stops here if the selector was not found, before the index is used.
    ASSERT_LT(node, before.size());
    EXPECT_EQ(before[node].role, QStringLiteral("ComboBox"));
    EXPECT_EQ(before[node].labelledBy.toStdString(), c.frame);
    EXPECT_EQ(testsupport::rowsOf(before, node), rows) << "before a pick";
    // A negative row means that the selector shows none, and then no row may be reported as
    // selected.
    const int shown = c.selector->shownRow();
    EXPECT_EQ(testsupport::selectedRowsOf(before, node),
              shown < 0 ? std::vector<QString>{} : std::vector<QString>{rows[static_cast<std::size_t>(shown)]});

    auto* combo = widget<QComboBox>(*c.selector);
    combo->showPopup();
    // The list is read only once it is really visible, as opening it may need events to be
    // processed.
    ASSERT_TRUE(processUntil([combo]() { return combo->view()->isVisible(); }));
    auto [open, openNode] = read();
    EXPECT_EQ(testsupport::rowsOf(open, openNode), rows) << "while the list is open";
    combo->hidePopup();

    pickFromList(combo, pick);
    ASSERT_EQ(c.selector->ItemIndex.get(), pick);
    auto [after, afterNode] = read();
    EXPECT_EQ(after[afterNode].value.toStdString(), c.selector->Text.get()) << "the row it shows";
    EXPECT_EQ(testsupport::selectedRowsOf(after, afterNode), std::vector<QString>{rows.back()});
    EXPECT_EQ(after[afterNode].labelledBy.toStdString(), c.frame) << "still named after a pick";
  }
}

TEST_F(QtAccessibility, TheClockReadsOnce) {
  form->sekonda.Caption = "07";
  std::vector<QString> clock;
  for (const AccessibleNode& node : mainTree()) {
    // The null check must come first, because rows and other nodes may have no widget to ask for a
    // name.
    if (node.widget != nullptr &&
        QSet<QString>{"ora", "minuti", "sekonda", "StaticText6", "StaticText7"}.contains(node.widget->objectName())) {
      clock.push_back(node.name);
    }
  }
  // Comparing the whole vector checks the count as well as the text: a second clock node would add
  // an entry and fail.
  EXPECT_EQ(clock, std::vector<QString>{QStringLiteral("Elapsed time 00:00:07")});
}

TEST_F(QtAccessibility, TabWalksEachPageInReadingOrderAndSkipsHiddenPages) {
  const std::vector<std::vector<std::string>> expected = {
      {"TabControl1", "drive0", "refresh0", "image0", "saveas0", "start0", "cancel0", "CheckBox1", "CheckBox2"},
      {"TabControl1", "image1", "browse1", "drive1", "refresh1", "start1", "cancel1", "CheckBox1", "CheckBox2"},
      {"TabControl1", "drive2", "refresh2", "image2", "saveas2", "start2", "cancel2", "CheckBox1", "CheckBox2"},
      {"TabControl1", "image3", "browse3", "drive3", "refresh3", "erase3", "start3", "cancel3", "CheckBox1",
       "CheckBox2"},
  };
  QWidget& window = view->mainWindow();
  window.activateWindow();
  // Key focus needs an active window, and activation arrives through events, so the test waits for
  // it.
  ASSERT_TRUE(processUntil([&]() { return QApplication::activeWindow() == &window; }));
  for (int page = 0; page < 4; ++page) {
    SCOPED_TRACE(page);
    selectPage(page);
    // Every control of the page usable, so the walk shows the whole order.
    for (vcl::TControl* control : form->pages[static_cast<std::size_t>(page)]) control->Enabled = true;
    // Starting on the tab strip makes it the first name recorded on each page, wherever the
    // previous walk ended.
    tabBar()->setFocus();
    ASSERT_TRUE(processUntil([&]() { return tabBar()->hasFocus(); }));
    std::vector<std::string> walked;
    // Runs one step more than there are names, recording before each Tab. Page 0 has 9 names, so
    // 10 are recorded and the tenth shows where the ninth Tab led.
    for (std::size_t step = 0; step <= expected[static_cast<std::size_t>(page)].size(); ++step) {
      walked.push_back(controlNameOf(QApplication::focusWidget()).toStdString());
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    std::vector<std::string> round = expected[static_cast<std::size_t>(page)];
    round.push_back("TabControl1");  // and round again
    // A control of a hidden page that took focus would appear as an extra name and shift the rest,
    // so equality also proves the skipping.
    EXPECT_EQ(walked, round);
  }
}

}  // namespace
