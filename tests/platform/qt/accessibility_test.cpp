// SPDX-License-Identifier: GPL-3.0-or-later
// A screen reader's and a keyboard user's view of the main window: every shown control has a
// name (figures with their labels), and Tab walks each page in reading order.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QSet>
#include <QTabBar>
#include <QTest>
#include <string>
#include <vector>

#include "platform/qt/accessible_tree.h"
#include "platform/qt/demo_devices.h"
#include "platform/qt/qt_view_fixture.h"

namespace {

using testsupport::AccessibleNode;

class QtAccessibility : public testsupport::QtViewFixture {
 protected:
  void SetUp() override {
    testsupport::addDemoDevices(fake);
    createAndShow();
    attach();
  }
  void selectPage(int page) {
    tabBar()->setCurrentIndex(page);  // as a click on the tab
    ASSERT_EQ(form->TabControl1.TabIndex.get(), page);
  }
  // The name of the control a widget shows: the tab strip's tabs and a field inside a selector
  // count as their control.
  QString controlNameOf(QWidget* widget) const {
    for (QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
      if (!w->objectName().isEmpty() && w->objectName().front() != QLatin1Char('q')) return w->objectName();
    }
    return {};
  }
  std::vector<AccessibleNode> mainTree() { return testsupport::accessibleTree(&view->mainWindow()); }
};

TEST_F(QtAccessibility, EveryShownControlOfEveryPageHasAName) {
  for (int page = 0; page < 4; ++page) {
    SCOPED_TRACE(page);
    selectPage(page);
    QSet<QWidget*> named;
    for (const AccessibleNode& node : mainTree()) {
      if (node.widget == nullptr || node.widget->objectName().isEmpty()) continue;
      EXPECT_FALSE(node.name.trimmed().isEmpty()) << node.widget->objectName().toStdString() << " has no name";
      named.insert(node.widget);
    }
    // The walk reached every shown control of the model.
    for (vcl::TComponent* component : form->Components()) {
      auto* control = dynamic_cast<vcl::TControl*>(component);
      if (control == nullptr || !vcl::shownOnForm(*control)) continue;
      QWidget* widget = view->mainWindow().widgetOf(*control);
      ASSERT_NE(widget, nullptr) << control->Name();
      EXPECT_TRUE(named.contains(widget)) << control->Name() << " is not in the accessible tree";
    }
  }
}

TEST_F(QtAccessibility, FiguresAreNamedWithTheirLabelsAndFollowTheirValues) {
  form->drive0.userPick(0);
  ASSERT_NE(form->sectors0.Caption.get(), faqja1::kZero11);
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

TEST_F(QtAccessibility, ASelectorReadsItsNameAndItsShownTextAsValue) {
  // What the screen reader reads, not just the widget's property: Qt's own combo box would read
  // its text as its name.
  const auto nodeOf = [this](const vcl::TControl& control) {
    QWidget* widget = view->mainWindow().widgetOf(control);
    for (const AccessibleNode& node : mainTree()) {
      if (node.widget == widget) return node;
    }
    return AccessibleNode{};
  };
  AccessibleNode drive0 = nodeOf(form->drive0);
  EXPECT_EQ(drive0.name.toStdString(), "Source drive");
  EXPECT_EQ(drive0.value.toStdString(), faqja1::kSelectPartition);
  form->drive0.userPick(0);
  EXPECT_EQ(nodeOf(form->drive0).value.toStdString(), form->drive0.Text.get());
  selectPage(3);
  const AccessibleNode drive3 = nodeOf(form->drive3);  // the editable one
  EXPECT_EQ(drive3.name.toStdString(), "Destination drive");
  EXPECT_EQ(drive3.value.toStdString(), form->drive3.Text.get());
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
  ASSERT_TRUE(processUntil([&]() { return QApplication::activeWindow() == &window; }));
  for (int page = 0; page < 4; ++page) {
    SCOPED_TRACE(page);
    selectPage(page);
    // Every control of the page usable, so the walk shows the whole order.
    for (vcl::TControl* control : form->pages[static_cast<std::size_t>(page)]) control->Enabled = true;
    tabBar()->setFocus();
    ASSERT_TRUE(processUntil([&]() { return tabBar()->hasFocus(); }));
    std::vector<std::string> walked;
    for (std::size_t step = 0; step <= expected[static_cast<std::size_t>(page)].size(); ++step) {
      walked.push_back(controlNameOf(QApplication::focusWidget()).toStdString());
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    std::vector<std::string> round = expected[static_cast<std::size_t>(page)];
    round.push_back("TabControl1");  // and round again
    EXPECT_EQ(walked, round);
  }
}

}  // namespace
