// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/blockio/open_path.h"

#include <fcntl.h>
#include <linux/cdrom.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/linux/blockio/streamed_handle.h"

namespace linuxplatform {

namespace {

using platform::Result;

platform::ErrorCode lastError() { return static_cast<platform::ErrorCode>(errno); }

bool readsOnly(platform::OpenMode mode) {
  return mode == platform::OpenMode::Probe || mode == platform::OpenMode::ReadShared ||
         mode == platform::OpenMode::ReadImage || mode == platform::OpenMode::ReadRescue;
}

// The read-back of a verify: O_DIRECT, so the medium answers and not the pages the copy wrote.
// Where the file system has no direct I/O (tmpfs), the clean cached pages are dropped instead
// (the destination was flushed before), and a block device's buffers with them. A direct read-back
// is streamed like a copy's reads: the stream's blocks go past the cache too, several in flight.
Result<platform::BlockHandlePtr> openReadBack(const std::string& path) {
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd >= 0) {
    return Result<platform::BlockHandlePtr>::success(
        forTransfers(std::make_unique<FdHandle>(fd, path, true), platform::OpenMode::ReadBack));
  }
  if (errno != EINVAL) return Result<platform::BlockHandlePtr>::failure(lastError());
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return Result<platform::BlockHandlePtr>::failure(lastError());
  auto handle = std::make_unique<FdHandle>(fd, path);
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISBLK(info.st_mode)) ::ioctl(fd, BLKFLSBUF, 0);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  return Result<platform::BlockHandlePtr>::success(std::move(handle));
}

}  // namespace

platform::BlockHandlePtr forTransfers(std::unique_ptr<FdHandle> plain, platform::OpenMode mode) {
  // A failing source is read only where asked: a stream reading ahead would meet its errors first.
  if (mode == platform::OpenMode::Probe || mode == platform::OpenMode::ReadRescue) return plain;
  // A read-back past the caches reads only through direct I/O: a descriptor without it reads the
  // pieces itself.
  if (mode == platform::OpenMode::ReadBack && !plain->direct()) return plain;
  // Copies read front to back: let the kernel read ahead generously.
  ::posix_fadvise(plain->fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
  const bool optical = ::ioctl(plain->fd(), CDROM_GET_CAPABILITY, 0) >= 0;
  return std::make_unique<StreamedHandle>(std::move(plain), !optical);
}

Result<platform::BlockHandlePtr> openPath(const std::string& path, platform::OpenMode mode) {
  if (mode == platform::OpenMode::ReadBack) return openReadBack(path);
  const bool direct = mode == platform::OpenMode::ReadRescue;
  const int flags = (readsOnly(mode) ? O_RDONLY : O_RDWR) | O_CLOEXEC;
  int fd = -1;
  do {
    fd = ::open(path.c_str(), direct ? flags | O_DIRECT : flags);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0 && direct && errno == EINVAL) {
    // No direct I/O here: what the cache holds of the device is dropped, so the reads reach it.
    do {
      fd = ::open(path.c_str(), flags);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  }
  if (fd < 0) return Result<platform::BlockHandlePtr>::failure(lastError());
  return Result<platform::BlockHandlePtr>::success(forTransfers(std::make_unique<FdHandle>(fd, path, direct), mode));
}

}  // namespace linuxplatform
