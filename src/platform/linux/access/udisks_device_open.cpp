// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/access/udisks_device_open.h"

#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <utility>

#include "platform/linux/access/udisks_client.h"
#include "platform/linux/blockio/open_path.h"
#include "platform/linux/blockio/volume_unmount.h"
#include "platform/linux/inventory/sysfs_attributes.h"
#include "platform/linux/inventory/sysfs_scan.h"
#include "platform/linux/inventory/system_use.h"
#include "platform/linux/naming/descriptor_identity.h"

namespace linuxplatform {

namespace {

using platform::Result;
using platform::Status;
using Opened = Result<platform::BlockHandlePtr>;

bool refusedToUser(platform::ErrorCode code) { return code == EACCES || code == EPERM; }

class OwnedFd {
 public:
  OwnedFd() = default;
  explicit OwnedFd(int fd) : fd_(fd) {}
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  ~OwnedFd() { reset(); }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  [[nodiscard]] int get() const { return fd_; }

 private:
  int fd_ = -1;
};

// A device descriptor udisks2 opened for us. Its lock is a second, exclusive descriptor, asked of
// udisks2 too where the user may not open the device alone. Nothing is written while the lock is
// not held: a device another process holds exclusively (or that is mounted) is refused, with
// nothing written, however the job took the lock's answer.
class UdisksDeviceHandle : public FdHandle {
 public:
  UdisksDeviceHandle(int fd, std::string path, bool direct) : FdHandle(fd, std::move(path), direct) {}

  Status lock() override {
    if (locked_) return platform::kSuccess;
    const Status own = FdHandle::lock();
    if (own.ok() || !refusedToUser(own)) {
      locked_ = own.ok();
      return own;
    }
    const Result<int> held = udisksOpenDevice(path(), "r", O_EXCL);
    if (!held.ok()) return held.error;
    held_.reset(held.value);
    // Both descriptors reach one device, or the lock holds nothing of this one.
    const auto reached = identityOfOpenDevice(held_.get());
    if (!reached || reached != identityOfOpenDevice(fd())) {
      held_.reset();
      return ENODEV;
    }
    locked_ = true;
    return platform::kSuccess;
  }

  Result<std::size_t> writeAt(std::uint64_t offset, const void* buffer, std::size_t bytes) override {
    if (!locked_ && !lock().ok()) return Result<std::size_t>::failure(EBUSY);
    return FdHandle::writeAt(offset, buffer, bytes);
  }

  Status close() override {
    const Status closed = FdHandle::close();
    held_.reset();
    locked_ = false;
    return closed;
  }

 private:
  OwnedFd held_;
  bool locked_ = false;
};

// A listing's look at a device the user may not open: its size and sector size as sysfs gives
// them. A medium is there when the device has a size; its first sector reads as zeros, as the
// listing only asks whether it can be read.
class SysfsProbeHandle : public platform::BlockHandle {
 public:
  explicit SysfsProbeHandle(const std::string& kernelName) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path("/sys/class/block") / kernelName;
    bytes_ = parseUnsignedAttribute(readKernelFile((dir / "size").string())).value_or(0) * 512;
    // A partition's queue is its disk's.
    for (const fs::path& queue : {dir / "queue", dir / ".." / "queue"}) {
      if (const auto size = parseUnsignedAttribute(readKernelFile((queue / "logical_block_size").string()))) {
        sectorSize_ = static_cast<std::uint32_t>(*size);
        break;
      }
    }
  }

  Result<std::uint32_t> bytesPerSector() override {
    return sectorSize_ != 0 ? Result<std::uint32_t>::success(sectorSize_) : Result<std::uint32_t>::failure(EIO);
  }
  Result<std::uint64_t> length() override { return Result<std::uint64_t>::success(bytes_); }
  Result<std::uint32_t> diskNumber() override { return Result<std::uint32_t>::failure(ENOTSUP); }
  Status lock() override { return EACCES; }
  Status dismount() override { return ENOTSUP; }
  Result<std::size_t> readAt(std::uint64_t offset, void* buffer, std::size_t bytes) override {
    if (bytes_ == 0) return Result<std::size_t>::failure(ENOMEDIUM);
    const std::uint64_t room = offset < bytes_ ? bytes_ - offset : 0;
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(room, bytes));
    std::memset(buffer, 0, count);
    return Result<std::size_t>::success(count);
  }
  Result<std::size_t> writeAt(std::uint64_t, const void*, std::size_t) override {
    return Result<std::size_t>::failure(EBADF);
  }
  Status flush() override { return platform::kSuccess; }
  Status close() override { return platform::kSuccess; }

 private:
  std::uint64_t bytes_ = 0;
  std::uint32_t sectorSize_ = 0;
};

bool readsOnly(platform::OpenMode mode) {
  return mode == platform::OpenMode::Probe || mode == platform::OpenMode::ReadShared ||
         mode == platform::OpenMode::ReadImage || mode == platform::OpenMode::ReadBack ||
         mode == platform::OpenMode::ReadRescue;
}

std::string kernelNameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

}  // namespace

Opened openAsUser(const std::string& path, platform::OpenMode mode) {
  Opened own = openPath(path, mode);
  if (own.ok() || !refusedToUser(own.error)) return own;
  if (mode == platform::OpenMode::Probe) return Opened::success(std::make_unique<SysfsProbeHandle>(kernelNameOf(path)));
  // A read-back must reach the medium past the page cache.
  const bool wantsDirect = mode == platform::OpenMode::ReadBack || mode == platform::OpenMode::ReadRescue;
  const Result<int> fd = udisksOpenDevice(path, readsOnly(mode) ? "r" : "rw", wantsDirect ? O_DIRECT : 0);
  if (!fd.ok()) return Opened::failure(fd.error);
  const int status = ::fcntl(fd.value, F_GETFL);
  const bool direct = status >= 0 && (status & O_DIRECT) != 0;
  // Not direct after all: what the cache holds of the device is dropped, so the reads reach it.
  if (wantsDirect && !direct) ::posix_fadvise(fd.value, 0, 0, POSIX_FADV_DONTNEED);
  // Streamed as a direct open is. The streams write only after a write through this handle went
  // out, so its lock has been had before anything is written.
  return Opened::success(forTransfers(std::make_unique<UdisksDeviceHandle>(fd.value, path, direct), mode));
}

Opened openAlone(const std::string& path, platform::OpenMode mode) {
  Opened own = openPath(path, mode);
  if (own.ok() || !refusedToUser(own.error) || mode != platform::OpenMode::Probe) return own;
  return Opened::success(std::make_unique<SysfsProbeHandle>(kernelNameOf(path)));
}

Status claimedAsUser(const std::string& kernelName) {
  const Status own = exclusiveOpenNow(kernelName);
  if (own.ok()) return platform::kSuccess;
  if (!refusedToUser(own)) return platform::kErrorVolumeInUse;
  const Result<int> held = udisksOpenDevice(devicePath(kernelName), "r", O_EXCL);
  if (held.ok()) {
    ::close(held.value);
    return platform::kSuccess;
  }
  return held.error == platform::kErrorNotAuthorized ? Status{held.error} : Status{platform::kErrorVolumeInUse};
}

Status unmountAsUser(const std::string& kernelName) {
  if (currentMountPoints(kernelName).empty()) return platform::kSuccess;
  return udisksUnmount(devicePath(kernelName));
}

}  // namespace linuxplatform
