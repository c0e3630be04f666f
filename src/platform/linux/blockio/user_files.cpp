// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/blockio/user_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/device_io.h"
#include "platform/linux/session/process_spawn.h"

namespace linuxplatform {

namespace {

platform::ErrorCode lastError() { return static_cast<platform::ErrorCode>(errno); }

int openRetrying(const std::string& path, int flags, mode_t mode = 0) {
  int fd = -1;
  do {
    fd = ::open(path.c_str(), flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

platform::Result<int> createUserFile(const std::string& path) {
  // O_EXCL with O_CREAT fails on any name that exists, a link included, and follows none.
  const int fd = openRetrying(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    return platform::Result<int>::failure(errno == EEXIST ? platform::kErrorFileExists : lastError());
  }
  // Given on the descriptor, so it reaches this very file. A file system without owners (FAT)
  // refuses or ignores it; the file is still the user's to read there by its mount's options.
  if (const auto user = invokingDesktopUser()) {
    if (::fchown(fd, user->uid, user->gid) != 0) {
      // Kept: the file is still made, as root's, readable by root alone.
    }
  }
  return platform::Result<int>::success(fd);
}

platform::Result<std::string> readPlainFile(const std::string& path, std::size_t limit) {
  using Text = platform::Result<std::string>;
  // O_NONBLOCK: opening a pipe waits for a writer otherwise; O_NOFOLLOW: a link fails (ELOOP).
  const int fd = openRetrying(path, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return Text::failure(errno == ELOOP ? platform::kErrorNotAFile : lastError());
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return Text::failure(platform::kErrorNotAFile);
  }
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const platform::ErrorCode error = lastError();
      ::close(fd);
      return Text::failure(error);
    }
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
    if (text.size() > limit) {
      ::close(fd);
      return Text::failure(EFBIG);
    }
  }
  ::close(fd);
  return Text::success(std::move(text));
}

std::string fileIdentity(const std::string& path) {
  struct stat info {};
  if (path.empty() || ::lstat(path.c_str(), &info) != 0) return {};
  return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino) + ":" + std::to_string(info.st_mode) + ":" +
         std::to_string(info.st_size) + ":" + std::to_string(info.st_mtim.tv_sec) + "." +
         std::to_string(info.st_mtim.tv_nsec) + ":" + std::to_string(info.st_ctim.tv_sec) + "." +
         std::to_string(info.st_ctim.tv_nsec);
}

}  // namespace linuxplatform
