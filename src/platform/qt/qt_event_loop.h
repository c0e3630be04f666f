// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The message loop on Qt: the application's queue runs on the Qt main thread when woken.
#include <QObject>

#include "platform/event_loop.h"

namespace qtview {

class QtEventLoop : public platform::EventLoop {
 public:
  // Construct on the main thread, after the QApplication.
  QtEventLoop();
  void wake() override;
  void run() override;
  void quit() override;

 private:
  // Lives on the main thread: queued calls aimed at it run there.
  QObject mainThread_;
};

}  // namespace qtview
