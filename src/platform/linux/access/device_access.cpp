// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/access/device_access.h"

#include <unistd.h>

#include "platform/linux/access/udisks_client.h"

namespace linuxplatform {

// Checks the effective user id first, so root gets its answer without a bus call.
DeviceAccess deviceAccessNow() {
  if (::geteuid() == 0) return DeviceAccess::Root;
  // Even an empty version string counts as udisks2 answering.
  return udisksVersion() ? DeviceAccess::Udisks : DeviceAccess::UserAlone;
}

}  // namespace linuxplatform
