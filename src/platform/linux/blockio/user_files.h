// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Files the program makes and reads beside the user's images. Run as root for a desktop user, it
// must never be led elsewhere by a name someone else put there: a new file is created, never
// followed, and given to the user; a file that is only read must be a plain one, so that a pipe
// cannot block the job and a link cannot make root read or write where nobody chose.
#include <cstddef>
#include <string>

#include "platform/os_result.h"

namespace linuxplatform {

// The descriptor of a new file at path, open for reading and writing: created only where no name
// of that path exists (kErrorFileExists for a file or a link of that name, even a dangling one),
// with mode 0600, owned by the user who started the program when it runs as root for them.
platform::Result<int> createUserFile(const std::string& path);

// A plain file's bytes, up to limit (EFBIG past it); kErrorNotAFile for a link, a pipe, a device.
platform::Result<std::string> readPlainFile(const std::string& path, std::size_t limit);

// What the name is now, without following it: its file's device, inode, size and change times;
// empty when there is nothing of that name.
std::string fileIdentity(const std::string& path);

}  // namespace linuxplatform
