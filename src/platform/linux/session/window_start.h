// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether the window may start, and what of the command line Qt is given.
#include <string>
#include <vector>

#include "platform/linux/access/device_access.h"

namespace linuxplatform {

struct WindowStart {
  bool proceed = true;
  // Qt's argument vector. As root only the program's own name: an argument such as
  // -platformpluginpath would make root load a library the user chose.
  std::vector<std::string> qtArguments;
  std::string message;  // when it may not proceed: the one box that says why and what to do
};

// args: the program's argv, args[0] first.
WindowStart windowStart(const std::vector<std::string>& args, DeviceAccess access);

}  // namespace linuxplatform
