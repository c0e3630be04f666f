// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The power port on Linux: systemd-logind powers the machine off.
#include <string>
#include <vector>

#include "platform/power.h"

namespace linuxplatform {

// busctl's call of logind's PowerOff, not interactive: no question is asked of anyone.
std::vector<std::string> powerOffCommand();

class LinuxPower : public platform::Power {
 public:
  // Started and not waited for; no result is looked at.
  void shutdown() override;
};

}  // namespace linuxplatform
