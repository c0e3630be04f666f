// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/recording/libburn_iso_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "platform/linux/blockio/user_rights_open.h"

namespace linuxplatform {

platform::ServiceResult<std::unique_ptr<LibburnIsoStream>> LibburnIsoStream::open(const std::string& path) {
  // With the rights of the user the program acts for, and without waiting on a pipe: the
  // non-blocking mode is cleared once the file is known to be a plain one.
  const platform::Result<int> opened = openWithUserRights(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (!opened.ok()) {
    return {platform::ServiceStatus::failure(std::strerror(static_cast<int>(opened.error))), nullptr};
  }
  const int fd = opened.value;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    const std::string why = S_ISREG(info.st_mode) ? std::strerror(errno) : "The ISO image is not a regular file.";
    ::close(fd);
    return {platform::ServiceStatus::failure(why), nullptr};
  }
  return {platform::ServiceStatus::success(), std::unique_ptr<LibburnIsoStream>(new LibburnIsoStream(path, fd))};
}

LibburnIsoStream::~LibburnIsoStream() { ::close(fd_); }

int LibburnIsoStream::readerFromStart() const {
  const int reader = ::dup(fd_);
  if (reader < 0) return -1;
  // A duplicate shares the position: a later write must again begin at the first byte.
  if (::lseek(reader, 0, SEEK_SET) != 0) {
    const int error = errno;
    ::close(reader);
    errno = error;
    return -1;
  }
  return reader;
}

}  // namespace linuxplatform
