#pragma once
// Taking a volume's file system off: every mount of the device is unmounted.
#include <string>
#include <vector>

#include "platform/os_result.h"

namespace linuxplatform {

// Unmounts the mount points, last mounted first (one may sit inside another). Every one is
// tried; the result is the first failure's errno, or success. Never lazily: a file system that is
// still busy must not write to the device later, over what a restore has written.
platform::ErrorCode unmountAll(const std::vector<std::string>& mountPoints);

// The mount points of the volume with that kernel name, as the mount table shows them now.
std::vector<std::string> currentMountPoints(const std::string& kernelName);

}  // namespace linuxplatform
