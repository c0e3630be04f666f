// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// sektoro-cli: the jobs of the window from a command line, on the same modules and ports. The
// program's entry builds the platform and hands it in; everything else happens here.
//
// Module cli: may include the subsystems (discovery, copyengine, imagefiles, recording), the
// component model, the worker and the port headers; never ui/.
#include <string>
#include <vector>

#include "cli/device_choice.h"
#include "platform/console.h"
#include "platform/platform.h"

namespace cli {

struct Environment {
  platform::Platform ports;
  platform::Console& console;
  DeviceNaming naming;
};

// Runs the command line args (the program's own name first) and returns the exit code. Sets
// vcl::Application for its run and clears it after.
int runCli(const std::vector<std::string>& args, const Environment& environment);

}  // namespace cli
