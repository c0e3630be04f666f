// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/session/window_start.h"

namespace linuxplatform {

WindowStart windowStart(const std::vector<std::string>& args, DeviceAccess access) {
  // Adds 0 instead of 1 for an empty args, since begin() + 1 would run past its end; ownName is
  // then empty too.
  const std::vector<std::string> ownName(args.begin(), args.begin() + (args.empty() ? 0 : 1));
  switch (access) {
    case DeviceAccess::Root:
      return {true, ownName, {}};
    case DeviceAccess::Udisks:
      return {true, args, {}};
    case DeviceAccess::UserAlone:
      // Leaves the switch for the refusal below, the one result with proceed false and a message.
      break;
  }
  return {false, ownName,
          "Sektoro reads and writes disks through udisks2, which does not answer on the system bus of this "
          "machine.\n\nInstall udisks2 (Debian and Ubuntu: sudo apt install udisks2; Fedora: sudo dnf install "
          "udisks2) and start Sektoro again, or start Sektoro as root: sudo sektoro"};
}

}  // namespace linuxplatform
