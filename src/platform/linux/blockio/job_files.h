// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The files a job reads and writes by their path (images; never devices): opened with the rights
// of the user the program acts for, never waiting on a pipe, and only when they are plain files.
// A file the job created is read back through its own descriptor, never again by its name.
#include <memory>
#include <string>

#include "platform/device_io.h"
#include "platform/linux/blockio/fd_handle.h"

namespace linuxplatform {

// Opens the file at path (a link to a plain file is followed, with the user's rights) in mode:
// kErrorNotAFile for a pipe, a device, a folder or anything else that is not a plain file.
// OpenMode::ReadBack reads past the caches.
platform::Result<platform::BlockHandlePtr> openJobFile(const std::string& path, platform::OpenMode mode);

// The plain handle of a file the job has just created (fd, at path), which reads it back through
// its own descriptor (see BlockHandle::readBackOpener).
std::unique_ptr<FdHandle> createdFileHandle(int fd, std::string path);

}  // namespace linuxplatform
