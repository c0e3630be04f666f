// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main and About windows on the fake platform with the Qt view attached, offscreen.
#include <QComboBox>
#include <QTabBar>
#include <QWidget>
#include <functional>
#include <memory>
#include <stdexcept>

#include "platform/qt/qt_view.h"
#include "support/form_fixture.h"

namespace testsupport {

class QtViewFixture : public FormFixture {
 protected:
  // Attaches the view to the forms made by create().
  void attach();
  void TearDown() override;

  // The widget that shows control on the main or About window, as the given Qt class; throws
  // (failing the test) when there is none of that class.
  template <class W>
  W* widget(const vcl::TControl& control) const {
    QWidget* w = view->mainWindow().widgetOf(control);
    if (w == nullptr) w = view->aboutWindow().widgetOf(control);
    auto* typed = dynamic_cast<W*>(w);
    if (typed == nullptr) throw std::runtime_error("no widget of the expected class for " + control.Name());
    return typed;
  }
  // The tabs of the main window's tab strip.
  [[nodiscard]] QTabBar* tabBar() const;
  // A left click on widget through its window, as the window system delivers one: a window that
  // a modal box blocks does not get it.
  static void clickThroughWindow(QWidget* widget);
  // Runs Qt's events until pred holds or timeoutMs have passed; returns pred().
  static bool processUntil(const std::function<bool()>& pred, int timeoutMs = 2000);
  // Opens the selector's list and clicks its row, as the user picks one.
  static void pickFromList(QComboBox* combo, int row);

  std::unique_ptr<qtview::QtView> view;
};

}  // namespace testsupport
