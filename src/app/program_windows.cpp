// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/program_windows.h"

namespace app {

ProgramWindows::ProgramWindows(platform::Platform ports, vcl::TApplication& application)
    : application_(application), about_(nullptr, ports.shell), main_(nullptr, ports) {
  main_.Form2 = &about_;
  application_.MainForm = &main_;
  main_.create();
}

ProgramWindows::~ProgramWindows() {
  main_.windDown();
  // The application may outlive the windows (a test's fixture, the benchmark's next round).
  if (application_.MainForm == &main_) application_.MainForm = nullptr;
}

}  // namespace app
