// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/linux_platform.h"

#include "platform/linux/fd_handle.h"

namespace linuxplatform {

LinuxPlatform::LinuxPlatform()
    : resolver_([this]() { return naming_.current(); }, openPath, mountedNow, identityOfFdHandle,
                [this]() { return naming_.lastListing(); }),
      devices_(resolver_),
      // The volume rows start a listing: its probes are answered from the same look.
      shell_([this]() { return naming_.listing(); }) {}

}  // namespace linuxplatform
