// SPDX-License-Identifier: GPL-3.0-or-later
// The view contract, run against the Qt view offscreen.
#include "platform/vcl/view_contract.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QTest>
#include <memory>

#include "platform/qt/form_window.h"

namespace {

// Lets the typed view contract tests drive a real Qt window with simulated mouse and key events
// and read back what its widgets show. attach builds the window over a form and shows it; from
// then on the driver looks up the Qt widget behind a control and acts on that. The window pointer
// is empty before attach and after destroyView, so calls that reach a widget or the menu bar
// belong between the two.
class QtDriver {
 public:
  void attach(viewcontract::ContractForm& form) {
    window_ = std::make_unique<qtview::FormWindow>(form);
    form.Show();
  }
  void destroyView() { window_.reset(); }

  // The popup has to be open first: the click goes to the list's viewport at the centre of the
  // row's rectangle, so Qt's own selection path runs.
  void pickRow(vcl::TComboBox& combo, int row) {
    auto* box = widget<QComboBox>(combo);
    box->showPopup();
    QAbstractItemView* list = box->view();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualRect(list->model()->index(row, 0)).center());
  }
  // An editable combo takes the key in its line edit, with the cursor moved to the end and nothing
  // selected, so the key appends instead of replacing text. Otherwise there is no line edit and
  // the box itself gets the key.
  void typeAtEnd(vcl::TComboBox& combo, char key) {
    auto* box = widget<QComboBox>(combo);
    QWidget* target = box;
    if (box->isEditable()) {
      box->lineEdit()->end(false);
      target = box->lineEdit();
    }
    QTest::keyClick(target, key);
  }
  void clickButton(vcl::TButton& button) { QTest::mouseClick(widget<QWidget>(button), Qt::LeftButton); }
  int shownRow(const vcl::TComboBox& combo) { return widget<QComboBox>(combo)->currentIndex(); }
  // Needs an editable combo, since Qt gives a null lineEdit for any other.
  std::string fieldText(const vcl::TComboBox& combo) {
    return widget<QComboBox>(combo)->lineEdit()->text().toStdString();
  }
  bool shown(const vcl::TControl& control) { return widget<QWidget>(control)->isVisible(); }
  bool enabled(const vcl::TControl& control) { return widget<QWidget>(control)->isEnabled(); }
  // A combo box on Linux is named by the node that labels it: a screen reader reads that first.
  static constexpr bool kSelectorLabelledByFrame = true;
  std::string accessibleName(const vcl::TControl& control) {
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(widget<QWidget>(control));
    if (node == nullptr) return {};
    const auto labels = node->relations(QAccessible::Label);
    if (!labels.isEmpty() && labels.front().first != nullptr) {
      return labels.front().first->text(QAccessible::Name).toStdString();
    }
    return node->text(QAccessible::Name).toStdString();
  }
  // Activation is asynchronous, so this waits up to two seconds for it; a timeout is not reported
  // here.
  void activate(bool formWindow) {
    if (!other_) {
      other_ = std::make_unique<QWidget>();
      other_->resize(100, 100);
    }
    QWidget* target = formWindow ? static_cast<QWidget*>(window_.get()) : other_.get();
    target->show();
    target->activateWindow();
    (void)QTest::qWaitFor([target]() { return target->isActiveWindow(); }, 2000);
  }
  std::vector<std::string> menuCaptions() {
    std::vector<std::string> captions;
    for (const QAction* action : window_->menuBar()->actions()) captions.push_back(action->text().toStdString());
    return captions;
  }

 private:
  template <class W>
  W* widget(const vcl::TControl& control) {
    // The cast gives null both for a missing widget and for one of another type, and either ends
    // in the exception below.
    auto* typed = dynamic_cast<W*>(window_->widgetOf(control));
    if (typed == nullptr) throw std::runtime_error("no widget for " + control.Name());
    return typed;
  }
  std::unique_ptr<qtview::FormWindow> window_;
  std::unique_ptr<QWidget> other_;  // another window of the desktop
};

}  // namespace

namespace viewcontract {
INSTANTIATE_TYPED_TEST_SUITE_P(Qt, ViewContract, QtDriver);
}  // namespace viewcontract
