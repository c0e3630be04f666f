// SPDX-License-Identifier: GPL-3.0-or-later
// The Linux program: the real ports, the Qt view of both windows and Qt's message loop. It runs
// as the user who started it and reaches devices through udisks2; started as root (sudo), it
// reaches them itself.
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/program.h"
#include "platform/linux/linux_platform.h"
#include "platform/linux/session/window_start.h"
#include "platform/qt/fonts.h"
#include "platform/qt/qt_dialogs.h"
#include "platform/qt/qt_event_loop.h"
#include "platform/qt/qt_view.h"
#include "ui/faqja1.h"
#include "ui/izoti.h"
#include "ui/start_refusal.h"

namespace {

// A worker of higher priority runs a little ahead of the desktop (where we may raise it: as root).
void applyThreadPriority(int level) { setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), level > 0 ? -5 : 0); }

// SEKTORO_SMOKE_SCREENSHOT=FILE (for the package's smoke test): once the main window is first
// shown, report its title and size, save a picture of it to FILE and close it as a user would.
void scheduleSmokeScreenshot(const qtview::QtView& view) {
  const char* file = std::getenv("SEKTORO_SMOKE_SCREENSHOT");
  if (file == nullptr || *file == '\0') return;
  QTimer::singleShot(0, &view.mainWindow(), [&view, path = std::string(file)] {
    QWidget& window = view.mainWindow();
    const bool saved = window.isVisible() && window.grab().save(QString::fromStdString(path), "PNG");
    std::printf("SHOWN %s %dx%d %s\n", window.windowTitle().toStdString().c_str(), window.width(), window.height(),
                saved ? "saved" : "not-saved");
    std::fflush(stdout);
    window.close();
  });
}

}  // namespace

int main(int argc, char** argv) {
  const linuxplatform::DeviceAccess access = linuxplatform::deviceAccessNow();
  linuxplatform::WindowStart start = linuxplatform::windowStart(std::vector<std::string>(argv, argv + argc), access);
  // Qt keeps its argument vector for the program's life.
  std::vector<char*> qtArgv;
  for (std::string& argument : start.qtArguments) qtArgv.push_back(argument.data());
  qtArgv.push_back(nullptr);
  int qtArgc = static_cast<int>(start.qtArguments.size());
  QApplication qt(qtArgc, qtArgv.data());
  QApplication::setFont(qtview::formFont("Tahoma", 11));
  qtview::QtDialogService dialogs;
  if (!start.proceed) {
    ui::showStartRefusal(dialogs, start.message);
    return 1;
  }

  qtview::QtEventLoop loop;
  linuxplatform::LinuxPlatform machine(access);
  vcl::TApplication application(dialogs, &loop);
  vcl::Application = &application;
  application.applyThreadPriority = applyThreadPriority;

  std::unique_ptr<qtview::QtView> view;
  const int code = app::runProgram(machine.ports(), application, [&view](faqja1::TForm1& main, izoti::TForm2& about) {
    view = std::make_unique<qtview::QtView>(main, about);
    scheduleSmokeScreenshot(*view);
  });
  // The forms are gone; the view's subscriptions ended with them.
  view.reset();
  vcl::Application = nullptr;
  return code;
}
