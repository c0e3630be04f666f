// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/linux_device_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/errno_message.h"
#include "platform/linux/fd_handle.h"

namespace linuxplatform {

bool LinuxDeviceIo::isDeviceName(const std::string& name) { return name.rfind("\\\\.\\", 0) == 0; }

platform::Result<platform::BlockHandlePtr> LinuxDeviceIo::open(const std::string& name, platform::OpenMode mode) {
  if (isDeviceName(name)) return resolver_.openDevice(name, mode);
  if (name.empty()) return platform::Result<platform::BlockHandlePtr>::failure(ENOENT);
  return openPath(name, mode);
}

platform::Status LinuxDeviceIo::createEmpty(const std::string& path) {
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return static_cast<platform::ErrorCode>(errno);
  return ::close(fd) == 0 ? platform::kSuccess : static_cast<platform::ErrorCode>(errno);
}

bool LinuxDeviceIo::fileExists(const std::string& path) {
  // Links are followed; a directory is no file.
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

std::string LinuxDeviceIo::systemMessage(platform::ErrorCode code) {
  if (std::string own = platform::ownMessage(code); !own.empty()) return own;
  return errnoMessage(static_cast<int>(code));
}

}  // namespace linuxplatform
