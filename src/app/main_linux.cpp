// The Linux program: root first (through pkexec), then the real ports, the Qt view of both
// windows and Qt's message loop.
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <memory>

#include "app/program.h"
#include "platform/linux/linux_platform.h"
#include "platform/linux/root_relaunch.h"
#include "platform/qt/fonts.h"
#include "platform/qt/qt_dialogs.h"
#include "platform/qt/qt_event_loop.h"
#include "platform/qt/qt_view.h"
#include "ui/faqja1.h"
#include "ui/izoti.h"

namespace {

// A worker of higher priority runs a little ahead of the desktop (we are root, so it may).
void applyThreadPriority(int level) {
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), level > 0 ? -5 : 0);
}

}  // namespace

int main(int argc, char** argv) {
  const linuxplatform::RootRelaunch root = linuxplatform::ensureRoot(argc, argv);
  if (root.outcome == linuxplatform::RootOutcome::Ended) return root.exitCode;
  QApplication qt(argc, argv);
  QApplication::setFont(qtview::formFont("Tahoma", 11));
  qtview::QtDialogService dialogs;
  if (root.outcome != linuxplatform::RootOutcome::Proceed) {
    dialogs.messageBox(root.message, "Sektoro", platform::MsgButtons::Ok, platform::MsgIcon::Error);
    return 1;
  }

  qtview::QtEventLoop loop;
  linuxplatform::LinuxPlatform machine;
  vcl::TApplication application(dialogs, &loop);
  vcl::Application = &application;
  application.applyThreadPriority = applyThreadPriority;

  std::unique_ptr<qtview::QtView> view;
  const int code = app::runProgram(machine.ports(), application,
                                   [&view](faqja1::TForm1& main, izoti::TForm2& about) {
                                     view = std::make_unique<qtview::QtView>(main, about);
                                   });
  // The forms are gone; the view's subscriptions ended with them.
  view.reset();
  vcl::Application = nullptr;
  return code;
}
