// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/session/linux_power.h"

#include "platform/linux/session/process_spawn.h"

namespace linuxplatform {

// Powers the machine off through a detached busctl process that keeps the program's own identity;
// "b" is the D-Bus type of the one argument, "false".
std::vector<std::string> powerOffCommand() {
  return {"busctl",
          "call",
          "org.freedesktop.login1",
          "/org/freedesktop/login1",
          "org.freedesktop.login1.Manager",
          "PowerOff",
          "b",
          "false"};
}

void LinuxPower::shutdown() { spawnDetached(powerOffCommand(), std::nullopt); }

}  // namespace linuxplatform
