// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether an image file lies on the block device a job would write or read whole: a restore onto
// a loop device backed by its own image, or a save into a file system stored on its own source,
// would overwrite (or read) the very bytes it copies. Loop devices can nest: a file in a file
// system on a loop device whose backing file lies in another, so the check walks the file
// systems, the devices they are made of and the loop devices' backing files down to the disks.
#include <string>

#include "platform/linux/blockio/user_files.h"
#include "platform/os_result.h"

namespace linuxplatform {

// kErrorImageOnDevice when the file at image lies on the device of that kernel name: on a file
// system of the device (or of one of its partitions, or of a device made of them), directly or
// through loop devices whose backing files lie there; or when the device, a partition of it, or a
// device made of them is a loop device backed by the image or by a file it lies in; or when writing
// the device writes into the image through loop devices and files stacked on the image. Else
// kSuccess.
platform::Status imageApartFrom(const FilePlace& image, const std::string& kernelName);

}  // namespace linuxplatform
