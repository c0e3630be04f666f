// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/blockio/fd_handle.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "platform/linux/blockio/user_files.h"

namespace linuxplatform {

namespace {

using platform::ErrorCode;
using platform::Result;
using platform::Status;

ErrorCode lastError() { return static_cast<ErrorCode>(errno); }

}  // namespace

FdHandle::FdHandle(int fd, std::string path, bool direct) : fd_(fd), path_(std::move(path)), direct_(direct) {}

FdHandle::~FdHandle() { static_cast<void>(close()); }  // a destructor has no one to tell

std::string FdHandle::identity() const { return named_.empty() ? descriptorFileIdentity(fd_) : named_; }

bool FdHandle::isBlockDevice() const {
  struct stat info {};
  return fd_ >= 0 && ::fstat(fd_, &info) == 0 && S_ISBLK(info.st_mode);
}

Result<std::uint32_t> FdHandle::bytesPerSector() {
  if (fd_ < 0) return Result<std::uint32_t>::failure(EBADF);
  if (!isBlockDevice()) return Result<std::uint32_t>::success(kFileSectorSize);
  int size = 0;
  if (::ioctl(fd_, BLKSSZGET, &size) != 0) return Result<std::uint32_t>::failure(lastError());
  return Result<std::uint32_t>::success(static_cast<std::uint32_t>(size));
}

Result<std::uint64_t> FdHandle::length() {
  if (fd_ < 0) return Result<std::uint64_t>::failure(EBADF);
  struct stat info {};
  if (::fstat(fd_, &info) != 0) return Result<std::uint64_t>::failure(lastError());
  if (!S_ISBLK(info.st_mode)) return Result<std::uint64_t>::success(static_cast<std::uint64_t>(info.st_size));
  std::uint64_t bytes = 0;
  if (::ioctl(fd_, BLKGETSIZE64, &bytes) != 0) return Result<std::uint64_t>::failure(lastError());
  return Result<std::uint64_t>::success(bytes);
}

Result<std::uint32_t> FdHandle::diskNumber() { return Result<std::uint32_t>::failure(ENOTSUP); }

Status FdHandle::dismount() { return ENOTSUP; }

Status FdHandle::lock() {
  if (fd_ < 0) return EBADF;
  if (lockFd_ >= 0) return platform::kSuccess;
  if (!isBlockDevice()) return ENOTBLK;
  // An exclusive open of a block device fails while it is mounted or held exclusively by anyone
  // else, and keeps both from happening while it is held. Opened through the descriptor, not the
  // path: the very device this handle reaches, whatever the name means by now.
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  const int held = ::open(self.c_str(), O_RDONLY | O_EXCL | O_CLOEXEC);
  if (held < 0) return lastError();
  lockFd_ = held;
  return platform::kSuccess;
}

Result<std::size_t> FdHandle::readAt(std::uint64_t offset, void* buffer, std::size_t bytes) {
  if (fd_ < 0) return Result<std::size_t>::failure(EBADF);
  auto* at = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < bytes) {
    const ssize_t n = ::pread(fd_, at + done, bytes - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return Result<std::size_t>::failure(lastError());
    }
    if (n == 0) break;  // the end of the file or device
    done += static_cast<std::size_t>(n);
    if (direct_) break;  // a direct read comes up short only at the end
  }
  return Result<std::size_t>::success(done);
}

Result<std::size_t> FdHandle::writeAt(std::uint64_t offset, const void* buffer, std::size_t bytes) {
  if (fd_ < 0) return Result<std::size_t>::failure(EBADF);
  const auto* at = static_cast<const unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < bytes) {
    const ssize_t n = ::pwrite(fd_, at + done, bytes - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return Result<std::size_t>::failure(lastError());
    }
    if (n == 0) return Result<std::size_t>::failure(ENOSPC);  // no progress: nothing more fits
    done += static_cast<std::size_t>(n);
  }
  return Result<std::size_t>::success(done);
}

Status FdHandle::flush() {
  if (fd_ < 0) return EBADF;
  return ::fsync(fd_) == 0 ? platform::kSuccess : lastError();
}

Status FdHandle::close() {
  if (fd_ < 0) return EBADF;
  if (lockFd_ >= 0) ::close(std::exchange(lockFd_, -1));
  // The descriptor is gone whatever close says (EINTR included): never close it twice.
  if (::close(std::exchange(fd_, -1)) != 0) return lastError();
  return platform::kSuccess;
}

}  // namespace linuxplatform
