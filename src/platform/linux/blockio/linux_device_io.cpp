// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/blockio/linux_device_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/codec/image_codec.h"
#include "platform/linux/blockio/image_placement.h"
#include "platform/linux/blockio/job_files.h"
#include "platform/linux/blockio/streamed_handle.h"
#include "platform/linux/blockio/user_files.h"
#include "platform/linux/blockio/volume_unmount.h"
#include "platform/linux/errno_message.h"
#include "platform/linux/inventory/system_use.h"
#include "platform/linux/naming/named_device_handle.h"

namespace linuxplatform {

namespace {

// A hold refused while nothing is mounted here from the device: something else has it.
platform::Status heldOrRefused(platform::Status locked, const std::string& kernelName) {
  if (locked.ok() || locked.code != EBUSY) return locked;
  return mountedNow(kernelName) ? locked : platform::Status{platform::kErrorVolumeInUse};
}

}  // namespace

bool LinuxDeviceIo::isDeviceName(const std::string& name) { return name.rfind("\\\\.\\", 0) == 0; }

platform::Result<platform::BlockHandlePtr> LinuxDeviceIo::open(const std::string& name, platform::OpenMode mode) {
  if (isDeviceName(name)) {
    if (mode == platform::OpenMode::ReadWriteShared) {
      // A restore's preparation starts: what the last one was refused for is no longer news.
      const std::lock_guard guard(mutex_);
      systemUseAbout_.clear();
      busyMounts_.clear();
    }
    return resolver_.openDevice(name, mode);
  }
  if (name.empty()) return platform::Result<platform::BlockHandlePtr>::failure(ENOENT);
  if (mode == platform::OpenMode::ReadBackDecoded) {
    platform::Result<platform::BlockHandlePtr> stored = openJobFile(name, platform::OpenMode::ReadBack);
    if (!stored.ok()) return stored;
    return codec::openDecodedAs(std::move(stored.value), codec::Format::Zstd);
  }
  platform::Result<platform::BlockHandlePtr> opened = openJobFile(name, mode);
  // An image file is read as what it holds: a compressed one decoded, whatever its name.
  if (!opened.ok() || mode != platform::OpenMode::ReadImage) return opened;
  return codec::openDecoded(std::move(opened.value));
}

platform::Result<platform::BlockHandlePtr> LinuxDeviceIo::createNew(const std::string& path) {
  return createImage(path, platform::ImageStorage::Plain);
}

bool LinuxDeviceIo::stores(platform::ImageStorage storage) {
  return storage != platform::ImageStorage::Zstd || codec::canWriteZstd();
}

platform::Result<platform::BlockHandlePtr> LinuxDeviceIo::createImage(const std::string& path,
                                                                      platform::ImageStorage storage) {
  using Opened = platform::Result<platform::BlockHandlePtr>;
  if (path.empty() || isDeviceName(path)) return Opened::failure(EINVAL);
  // Refused before anything is created: no empty file is left behind.
  if (storage == platform::ImageStorage::Zstd && !codec::canWriteZstd()) {
    return Opened::failure(platform::kErrorCompressionUnavailable);
  }
  const platform::Result<int> created = createUserFile(path);
  if (!created.ok()) return Opened::failure(created.error);
  auto file = std::make_unique<StreamedHandle>(createdFileHandle(created.value, path), true);
  if (storage == platform::ImageStorage::SparseRaw) file->leaveHoles();
  if (storage == platform::ImageStorage::Zstd) {
    file->shapeWrites(kCompressedWriteStream);
    return codec::zstdEncoded(std::move(file));
  }
  return Opened::success(std::move(file));
}

platform::Status LinuxDeviceIo::replaceFile(const std::string& path, const std::string& contents) {
  if (path.empty() || isDeviceName(path)) return EINVAL;
  // A new name each time one is left over from a run that ended before its rename.
  std::string temporary;
  platform::Result<int> created = platform::Result<int>::failure(platform::kErrorFileExists);
  for (int attempt = 0; attempt < 100 && !created.ok() && created.error == platform::kErrorFileExists; ++attempt) {
    temporary = path + ".new" + (attempt == 0 ? std::string() : std::to_string(attempt));
    created = createUserFile(temporary);
  }
  if (!created.ok()) return created.error;
  const int fd = created.value;
  platform::Status status = platform::kSuccess;
  std::size_t done = 0;
  while (done < contents.size() && status.ok()) {
    const ssize_t wrote = ::write(fd, contents.data() + done, contents.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      status = wrote < 0 ? static_cast<platform::ErrorCode>(errno) : platform::ErrorCode{EIO};
    } else {
      done += static_cast<std::size_t>(wrote);
    }
  }
  if (status.ok() && ::fsync(fd) != 0) status = static_cast<platform::ErrorCode>(errno);
  if (::close(fd) != 0 && status.ok()) status = static_cast<platform::ErrorCode>(errno);
  if (status.ok() && ::rename(temporary.c_str(), path.c_str()) != 0) status = static_cast<platform::ErrorCode>(errno);
  if (!status.ok()) ::unlink(temporary.c_str());  // only the name this call created
  return status;
}

platform::Result<std::string> LinuxDeviceIo::readSmallFile(const std::string& path, std::size_t limit) {
  if (path.empty() || isDeviceName(path)) return platform::Result<std::string>::failure(platform::kErrorNotAFile);
  return readPlainFile(path, limit);
}

std::string LinuxDeviceIo::identityOf(const std::string& name) {
  if (isDeviceName(name)) return resolver_.listedIdentity(name);
  return fileIdentity(name);
}

bool LinuxDeviceIo::fileExists(const std::string& path) {
  // The name itself, not where it leads: a link that leads nowhere still takes the name.
  struct stat info {};
  return !path.empty() && ::lstat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

platform::Status LinuxDeviceIo::refusalBeforeUnmount(const std::string& kernelName) {
  const BlockTree tree = currentBlockTree();
  std::string about;
  const platform::Status used = systemUse(kernelName, tree, &about);
  {
    const std::lock_guard guard(mutex_);
    systemUseAbout_ = about;
    busyMounts_.clear();
  }
  if (!used.ok()) return used;
  return outsideHolders(kernelName, tree, claimed_,
                        [this](const std::string& name) { return resolver_.heldHere(name); });
}

platform::Status LinuxDeviceIo::notingBusyMounts(platform::Status status, const std::string& kernelName) {
  if (status.code != EBUSY) return status;
  std::string points;
  for (const std::string& point : mountPointsHere(kernelName, currentBlockTree())) {
    points += (points.empty() ? "" : ", ") + point;
  }
  const std::lock_guard guard(mutex_);
  busyMounts_ = points;
  return status;
}

platform::Result<std::vector<platform::BlockHandlePtr>> LinuxDeviceIo::takeDiskOffline(std::uint32_t disk) {
  using Held = platform::Result<std::vector<platform::BlockHandlePtr>>;
  platform::Result<platform::BlockHandlePtr> whole =
      open("\\\\.\\PhysicalDrive" + std::to_string(disk), platform::OpenMode::ReadShared);
  if (!whole.ok()) return Held::failure(whole.error);
  const auto* resolved = dynamic_cast<const ResolvedDeviceHandle*>(whole.value.get());
  const std::string kernelName = resolved != nullptr ? resolved->kernelName() : std::string();
  static_cast<void>(whole.value->close());                         // only asked; the job holds the disk itself
  if (kernelName.empty()) return DeviceIo::takeDiskOffline(disk);  // not a block device of the machine's
  if (const platform::Status refused = refusalBeforeUnmount(kernelName); !refused.ok()) return Held::failure(refused);
  Held volumes = DeviceIo::takeDiskOffline(disk);
  if (!volumes.ok()) return volumes;
  // Held, the volumes would keep the job from holding the disk; let go, they stay unmounted until
  // the disk is held, and a volume mounted again meanwhile makes that hold fail.
  for (platform::BlockHandlePtr& volume : volumes.value) static_cast<void>(volume->close());
  if (mountedNow(kernelName)) return Held::failure(notingBusyMounts(EBUSY, kernelName));
  return Held::success({});
}

platform::Status LinuxDeviceIo::takeVolumeOffline(platform::BlockHandle& volume) {
  auto* resolved = dynamic_cast<ResolvedDeviceHandle*>(&volume);
  if (resolved == nullptr || resolved->kernelName().empty()) return DeviceIo::takeVolumeOffline(volume);
  const std::string& kernelName = resolved->kernelName();
  if (const platform::Status refused = refusalBeforeUnmount(kernelName); !refused.ok()) return refused;
  if (volume.lock().ok()) return platform::kSuccess;  // nothing was mounted from it anywhere
  if (const platform::Status off = volume.dismount(); !off.ok()) return notingBusyMounts(off, kernelName);
  return notingBusyMounts(heldOrRefused(volume.lock(), kernelName), kernelName);
}

platform::Status LinuxDeviceIo::keepsApart(platform::BlockHandle& file, platform::BlockHandle& device) {
  const std::optional<FilePlace> place = placeOfIdentity(file.identity());
  const auto* resolved = dynamic_cast<const ResolvedDeviceHandle*>(&device);
  // A file of unknown place, or a device that is not a block device of the machine's: nothing to
  // tell apart.
  if (!place || resolved == nullptr || resolved->kernelName().empty()) return platform::kSuccess;
  return imageApartFrom(*place, resolved->kernelName());
}

platform::Status LinuxDeviceIo::holdTarget(platform::BlockHandle& disk) {
  auto* resolved = dynamic_cast<ResolvedDeviceHandle*>(&disk);
  // Not a block device of the machine's (a file standing in): held as by default.
  if (resolved == nullptr || resolved->kernelName().empty()) return DeviceIo::holdTarget(disk);
  return notingBusyMounts(heldOrRefused(disk.lock(), resolved->kernelName()), resolved->kernelName());
}

std::string LinuxDeviceIo::systemMessage(platform::ErrorCode code) {
  if (code == platform::kErrorSystemDisk) {
    std::string about;
    {
      const std::lock_guard guard(mutex_);
      about = systemUseAbout_;
    }
    const std::string what =
        about.empty() ? "its root file system or swap space" : "it holds " + about + " of the running system";
    return "This disk holds the running system (" + what +
           ") and cannot be overwritten while it runs. "
           "Nothing was written.";
  }
  if (code == EBUSY) {
    std::string points;
    {
      const std::lock_guard guard(mutex_);
      points = busyMounts_;
    }
    // The system's text first, as for every other error; then which mount keeps the device busy.
    if (!points.empty()) return errnoMessage(EBUSY) + " (the volume mounted at " + points + " is in use)";
  }
  if (std::string own = codec::codecMessage(code); !own.empty()) return own;
  if (std::string own = platform::ownMessage(code); !own.empty()) return own;
  return errnoMessage(static_cast<int>(code));
}

}  // namespace linuxplatform
