#include "platform/qt/qt_view_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QWindow>

namespace testsupport {

void QtViewFixture::attach() {
  view = std::make_unique<qtview::QtView>(*form, *about);
}

void QtViewFixture::TearDown() {
  view.reset();
  FormFixture::TearDown();
}

void QtViewFixture::clickThroughWindow(QWidget* widget) {
  QWidget* window = widget->window();
  const QPoint at = widget->mapTo(window, widget->rect().center());
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
}

bool QtViewFixture::processUntil(const std::function<bool()>& pred) {
  QElapsedTimer clock;
  clock.start();
  while (!pred() && clock.elapsed() < 2000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(1);
  }
  return pred();
}

}  // namespace testsupport
