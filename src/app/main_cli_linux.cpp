// SPDX-License-Identifier: GPL-3.0-or-later
// sektoro-cli on Linux: the real ports, the terminal, and device paths through the platform's
// naming. As a user it reaches devices through udisks2 (polkit may ask for a password); under
// sudo it opens them itself.
#include <string>
#include <vector>

#include "cli/cli_program.h"
#include "platform/linux/access/device_access.h"
#include "platform/linux/linux_platform.h"
#include "platform/linux/naming/typed_path_names.h"
#include "platform/linux/session/linux_console.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  linuxplatform::LinuxConsole console;
  linuxplatform::LinuxPlatform machine(linuxplatform::deviceAccessNow());
  linuxplatform::DeviceNaming& naming = machine.naming();
  const cli::Environment environment{
      machine.ports(),
      console,
      {[&naming](const std::string& path) { return linuxplatform::listedNameOfPath(naming, path); },
       [&naming](const std::string& name) { return linuxplatform::devicePathOfName(naming, name); }}};
  return cli::runCli(args, environment);
}
