// SPDX-License-Identifier: GPL-3.0-or-later
// sektoro-cli.exe: the real Windows ports and the console. Names are the window's (E:,
// PhysicalDrive1, CdRom0, a recorder's row or path); COM is joined for the recording service.
#include <string>
#include <vector>

#include "cli/cli_program.h"
#include "platform/win32/bcrypt_sha256.h"
#include "platform/win32/com_apartment.h"
#include "platform/win32/session_end_guard.h"
#include "platform/win32/session_end_window.h"
#include "platform/win32/text.h"
#include "platform/win32/win_console.h"
#include "platform/win32/win_device_io.h"
#include "platform/win32/win_power.h"
#include "platform/win32/win_recording.h"
#include "platform/win32/win_shell.h"
#include "platform/win32/win_stay_awake.h"
#include "platform/win32/windows_api.h"

int wmain(int argc, wchar_t** argv) {
  // A drive without a medium (an empty card reader) answers a scan with an error, not a box.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  const win32::ComApartment com(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  std::vector<std::string> args;
  args.reserve(static_cast<std::size_t>(argc));
  for (int i = 0; i < argc; ++i) args.push_back(win32::narrow(argv[i]));

  // A logoff or shutdown comes to this program (it loads user32) as window messages, not at the
  // console's handler: a hidden window takes them. While a job runs the session's end waits,
  // and when it ends all the same the job is cancelled and waited for as at a close of the
  // console. Made before the console, so it goes after it: its wait ends with the console's.
  win32::WinStayAwake stayAwake;
  win32::SessionEndGuard sessionEnd(stayAwake);
  sessionEnd.onSessionEnd([]() { win32::consoleControl(CTRL_CLOSE_EVENT); });
  const win32::SessionEndWindow sessionWindow(sessionEnd);
  win32::WinConsole console;
  win32::WinDeviceIo devices;
  win32::WinShell shell;
  win32::WinPower power;
  win32::WinRecordingService recording;
  win32::BcryptHashing hashing;
  return cli::runCli(args, {{devices, shell, power, recording, hashing, &sessionEnd}, console, {}});
}
