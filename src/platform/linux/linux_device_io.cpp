// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/linux_device_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "platform/linux/errno_message.h"
#include "platform/linux/fd_handle.h"

namespace linuxplatform {

namespace {

// A lock refused because the running system uses the device (see ResolvedDeviceHandle::lock);
// kSuccess for every other answer, which the default rules handle.
platform::Status systemRefusal(platform::Status locked) {
  const bool refused = locked == platform::kErrorSystemDisk || locked == platform::kErrorVolumeInUse;
  return refused ? locked : platform::Status{platform::kSuccess};
}

}  // namespace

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

platform::Result<std::vector<platform::BlockHandlePtr>> LinuxDeviceIo::takeDiskOffline(std::uint32_t disk) {
  using Held = platform::Result<std::vector<platform::BlockHandlePtr>>;
  platform::Result<platform::BlockHandlePtr> whole =
      open("\\\\.\\PhysicalDrive" + std::to_string(disk), platform::OpenMode::ReadShared);
  if (!whole.ok()) return Held::failure(whole.error);
  const platform::Status refused = systemRefusal(whole.value->lock());
  static_cast<void>(whole.value->close());  // only asked; the job holds the disk itself
  if (!refused.ok()) return Held::failure(refused);
  return DeviceIo::takeDiskOffline(disk);
}

platform::Status LinuxDeviceIo::takeVolumeOffline(platform::BlockHandle& volume) {
  if (const platform::Status refused = systemRefusal(volume.lock()); !refused.ok()) return refused;
  return DeviceIo::takeVolumeOffline(volume);
}

std::string LinuxDeviceIo::systemMessage(platform::ErrorCode code) {
  if (code == platform::kErrorSystemDisk) {
    return "This disk holds the running system (its root file system or swap space) and cannot be "
           "overwritten while it runs. Nothing was written.";
  }
  if (std::string own = platform::ownMessage(code); !own.empty()) return own;
  return errnoMessage(static_cast<int>(code));
}

}  // namespace linuxplatform
