// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/program.h"

#include <exception>

#include "app/program_windows.h"

namespace app {

// Builds the windows, lets the optional attachView reach them before the main one is shown, then
// runs the message loop; the result is 0 even after a caught exception.
int runProgram(platform::Platform ports, vcl::TApplication& application, const AttachView& attachView) {
  try {
    application.Initialize();
    application.MainFormOnTaskBar = true;
    // Scoped to the try block, so the windows are destroyed before the handler below runs.
    ProgramWindows windows(ports, application);
    if (attachView) attachView(windows.main(), windows.about());
    windows.main().Show();
    application.Run();
  } catch (const std::exception& error) {
    application.HandleException(error);
  }
  return 0;
}

}  // namespace app
