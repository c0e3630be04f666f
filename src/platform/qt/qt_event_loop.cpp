// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/qt_event_loop.h"

#include <QApplication>
#include <QMetaObject>

#include "platform/vcl/forms.h"

namespace qtview {

QtEventLoop::QtEventLoop() {
  // Only the main form's close ends the program, not the last window that happens to close (a
  // message box, or the About window while the main window is hidden).
  QApplication::setQuitOnLastWindowClosed(false);
}

void QtEventLoop::wake() {
  QMetaObject::invokeMethod(
      &mainThread_,
      []() {
        if (vcl::Application != nullptr) vcl::Application->ProcessMessages();
      },
      Qt::QueuedConnection);
}

void QtEventLoop::run() { QApplication::exec(); }

void QtEventLoop::quit() { QApplication::quit(); }

}  // namespace qtview
