// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Files the program makes and reads beside the user's images. Run as root for a desktop user, it
// must never be led elsewhere by a name someone else put there: a new file is created, never
// followed, and given to the user; a file that is only read must be a plain one, so that a pipe
// cannot block the job and a link cannot make root read or write where nobody chose.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>

#include "platform/os_result.h"

namespace linuxplatform {

// The descriptor of a new file at path, open for reading and writing: created only where no name
// of that path exists (kErrorFileExists for a file or a link of that name, even a dangling one),
// with mode 0600, by the user who started the program (with their rights) when it runs as root
// for them.
platform::Result<int> createUserFile(const std::string& path);

// A plain file's bytes, up to limit (EFBIG past it); kErrorNotAFile for a link, a pipe, a device.
// Read with the rights of the user the program acts for.
platform::Result<std::string> readPlainFile(const std::string& path, std::size_t limit);

// What the name is now: its file's device, inode, type, size and change times; for a link, the
// link's and those of what it leads to (a link followed by a read is bound to both). Empty when
// there is nothing of that name.
std::string fileIdentity(const std::string& path);
// The same of the plain file an open descriptor reaches; empty for anything else.
std::string descriptorFileIdentity(int fd);
// The identity of the plain file fd, opened by path a moment ago: fileIdentity(path) where the
// name still reaches that very file, else the descriptor's own.
std::string openedFileIdentity(const std::string& path, int fd);
std::string identityOfStat(const struct stat& info);

// Where a file is: the file system's device number and the inode, read back from an identity.
struct FilePlace {
  dev_t device = 0;
  ino_t inode = 0;
};
std::optional<FilePlace> placeOfIdentity(const std::string& identity);

}  // namespace linuxplatform
