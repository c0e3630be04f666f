// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Files opened with the rights of the user the program acts for. Run as root through sudo or
// pkexec, the program opens and creates the user's images and checksum files as that user would:
// a name that leads somewhere only root may read or write is refused as it would be refused to
// them, while a link to a file of theirs still works.
#include <sys/types.h>

#include <string>

#include "platform/os_result.h"

namespace linuxplatform {

// open(2) of path with flags and mode, as the desktop user this process acts for when it runs as
// root for one (their user, group and supplementary groups, in a short-lived child that hands the
// descriptor back), else as this process. The descriptor is close-on-exec. flags should hold
// O_NONBLOCK where the path may name a pipe: the open must not wait.
platform::Result<int> openWithUserRights(const std::string& path, int flags, mode_t mode = 0);

}  // namespace linuxplatform
