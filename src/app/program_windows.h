// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's two windows, built and linked the one way the program's entry, the tests and the
// benchmark all use: the main window knows the About window, the application knows its main
// window, and the main window has run its create step. Showing it is the owner's next step, so a
// test can add devices before FormShow's scans run.
#include "platform/platform.h"
#include "platform/vcl/forms.h"
#include "ui/faqja1.h"
#include "ui/izoti.h"

namespace app {

class ProgramWindows {
 public:
  ProgramWindows(platform::Platform ports, vcl::TApplication& application);
  // Winds the main window down (every worker ended) before either window goes.
  ~ProgramWindows();
  ProgramWindows(const ProgramWindows&) = delete;
  ProgramWindows& operator=(const ProgramWindows&) = delete;

  faqja1::TForm1& main() { return main_; }
  izoti::TForm2& about() { return about_; }

 private:
  vcl::TApplication& application_;
  // Declared first so it goes last: the main window points at it.
  izoti::TForm2 about_;
  faqja1::TForm1 main_;
};

}  // namespace app
