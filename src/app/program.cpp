// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/program.h"

#include <exception>

#include "ui/faqja1.h"
#include "ui/izoti.h"

namespace app {

int runProgram(platform::Platform ports, vcl::TApplication& application, const AttachView& attachView) {
  try {
    application.Initialize();
    application.MainFormOnTaskBar = true;
    faqja1::TForm1 form1(nullptr, ports);
    izoti::TForm2 form2(nullptr, ports.shell);
    form1.Form2 = &form2;
    application.MainForm = &form1;
    form1.create();
    if (attachView) attachView(form1, form2);
    form1.Show();
    application.Run();
    form1.windDown();
  } catch (const std::exception& error) {
    application.HandleException(error);
  }
  return 0;
}

}  // namespace app
