// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows program: the real ports, the native view of both windows, the system's message
// loop. COM is joined on the main thread for the view's pictures, the dialogs and the recorder list.
#include <memory>

#include "app/program.h"
#include "platform/win32/bcrypt_sha256.h"
#include "platform/win32/com_apartment.h"
#include "platform/win32/session_end_guard.h"
#include "platform/win32/view/form_view.h"
#include "platform/win32/view/taskbar_progress.h"
#include "platform/win32/win_device_io.h"
#include "platform/win32/win_dialogs.h"
#include "platform/win32/win_done_signal.h"
#include "platform/win32/win_event_loop.h"
#include "platform/win32/win_power.h"
#include "platform/win32/win_recording.h"
#include "platform/win32/win_shell.h"
#include "platform/win32/win_stay_awake.h"
#include "ui/faqja1.h"
#include "ui/izoti.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // A drive without a medium (an empty card reader) answers a scan with an error, not a box.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  const win32::ComApartment com(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_TAB_CLASSES | ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES;
  InitCommonControlsEx(&controls);

  win32::WinEventLoop loop;
  win32::WinDialogs dialogs;
  win32::WinDeviceIo devices;
  win32::WinShell shell;
  win32::WinPower power;
  win32::WinRecordingService recording;
  win32::BcryptHashing hashing;
  win32::WinStayAwake stayAwake;
  // While a job runs the session's end waits, with the job's name shown; when it ends all the
  // same, the window winds down as at its close: every job stopped, its data stored or given up.
  win32::SessionEndGuard sessionEnd(stayAwake);
  win32::WinDoneSignal doneSignal;
  vcl::TApplication application(dialogs, &loop);
  vcl::Application = &application;
  application.applyThreadPriority = [](int level) {
    SetThreadPriority(GetCurrentThread(), level > 0 ? THREAD_PRIORITY_ABOVE_NORMAL : THREAD_PRIORITY_NORMAL);
  };

  // The views outlive the windows of the model; once the model is gone they follow nothing.
  std::unique_ptr<win32::FormView> mainView;
  std::unique_ptr<win32::FormView> aboutView;
  std::unique_ptr<win32::TaskbarProgress> taskbar;
  loop.preTranslate = [&mainView, &aboutView](MSG& message) {
    return (mainView && mainView->preTranslate(message)) || (aboutView && aboutView->preTranslate(message));
  };
  const int code =
      app::runProgram({devices, shell, power, recording, hashing, &sessionEnd, &doneSignal}, application,
                      [&mainView, &aboutView, &taskbar, &dialogs, &doneSignal, &sessionEnd](faqja1::TForm1& main,
                                                                                            izoti::TForm2& about) {
                        mainView = std::make_unique<win32::FormView>(main);
                        sessionEnd.onSessionEnd([&main]() { main.windDown(); });
                        sessionEnd.attach(mainView->window());
                        mainView->systemMessages = [&sessionEnd](UINT message, WPARAM wParam, LPARAM lParam) {
                          return sessionEnd.handle(message, wParam, lParam);
                        };
                        dialogs.setOwner(mainView->window());
                        doneSignal.setWindow(mainView->window());
                        taskbar = std::make_unique<win32::TaskbarProgress>(mainView->window(), main.progresbar);
                        aboutView = std::make_unique<win32::FormView>(about, mainView.get());
                      });
  loop.preTranslate = nullptr;
  sessionEnd.attach(nullptr);
  sessionEnd.onSessionEnd(nullptr);
  taskbar.reset();
  doneSignal.setWindow(nullptr);
  dialogs.setOwner(nullptr);
  aboutView.reset();
  mainView.reset();
  vcl::Application = nullptr;
  return code;
}
