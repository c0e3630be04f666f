// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/qt_view_fixture.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QWindow>

namespace testsupport {

// Drives the Qt view as a user would, with clicks at computed points, and pumps events until a
// condition holds. The view refers to the forms, so attach needs both to exist already.
void QtViewFixture::attach() { view = std::make_unique<qtview::QtView>(*form, *about); }

QTabBar* QtViewFixture::tabBar() const {
  auto* tabs = widget<QWidget>(form->TabControl1)->findChild<QTabBar*>();
  if (tabs == nullptr) throw std::runtime_error("the tab strip has no tabs");
  return tabs;
}

void QtViewFixture::TearDown() {
  // The view goes first, while the forms it was built on still exist.
  view.reset();
  FormFixture::TearDown();
}

void QtViewFixture::clickThroughWindow(QWidget* widget) {
  QWidget* window = widget->window();
  const QPoint at = widget->mapTo(window, widget->rect().center());
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
}

void QtViewFixture::pickFromList(QComboBox* combo, int row) {
  combo->showPopup();
  QAbstractItemView* list = combo->view();
  const QPoint at = list->visualRect(list->model()->index(row, 0)).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

bool QtViewFixture::processUntil(const std::function<bool()>& pred, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (!pred() && clock.elapsed() < timeoutMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(1);
  }
  // Asked once more, because the last round of events may have fulfilled it just as the time ran
  // out.
  return pred();
}

}  // namespace testsupport
