// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Taking a volume's file system off: every mount of the device is unmounted.
#include <string>
#include <utility>
#include <vector>

#include "platform/linux/inventory/mountinfo.h"
#include "platform/os_result.h"

namespace linuxplatform {

// Unmounts the mount points, last mounted first (one may sit inside another). Every one is
// tried; the result is the first failure's errno, or success. Never lazily: a file system that is
// still busy must not write to the device later, over what a restore has written.
platform::ErrorCode unmountAll(const std::vector<std::string>& mountPoints);

// Whether any of these devices is mounted (a file system mounted from it).
bool anyMounted(const std::vector<std::pair<unsigned, unsigned>>& devices, const std::vector<std::string>& names,
                const std::vector<MountEntry>& mounts);

// Whether the device of that kernel name, or a partition of it, is mounted now.
bool mountedNow(const std::string& kernelName);

// The mount points of the volume with that kernel name, as the mount table shows them now.
std::vector<std::string> currentMountPoints(const std::string& kernelName);

}  // namespace linuxplatform
