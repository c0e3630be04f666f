// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/fd_handle.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <utility>

namespace linuxplatform {

namespace {

using platform::ErrorCode;
using platform::Result;
using platform::Status;

ErrorCode lastError() { return static_cast<ErrorCode>(errno); }

// Read-ahead: 32 MiB ahead of the position, asked for 4 MiB at a time. Write-behind: started 8 MiB
// at a time, at most 32 MiB in flight: the devices stay busy on both sides of the copy while
// dirty data stays a few tens of MiB, so the final flush is short.
constexpr std::uint64_t kMiB = 1 << 20;
constexpr std::uint64_t kReadAheadWindow = 32 * kMiB;
constexpr std::uint64_t kReadAheadStep = 4 * kMiB;
constexpr std::uint64_t kWriteBehindStep = 8 * kMiB;
constexpr std::uint64_t kWriteBehindDepth = 4;

bool readsOnly(platform::OpenMode mode) {
  return mode == platform::OpenMode::Probe || mode == platform::OpenMode::ReadShared ||
         mode == platform::OpenMode::ReadImage;
}

}  // namespace

FdHandle::FdHandle(int fd, std::string path, bool direct)
    : fd_(fd),
      path_(std::move(path)),
      readAhead_(kReadAheadWindow, kReadAheadStep),
      writeBehind_(kWriteBehindStep, kWriteBehindDepth),
      direct_(direct) {}

FdHandle::~FdHandle() { static_cast<void>(close()); }  // a destructor has no one to tell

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
  // else, and keeps both from happening while it is held.
  const int held = ::open(path_.c_str(), O_RDONLY | O_EXCL | O_CLOEXEC);
  if (held < 0) return lastError();
  lockFd_ = held;
  return platform::kSuccess;
}

Result<std::size_t> FdHandle::readAt(std::uint64_t offset, void* buffer, std::size_t bytes) {
  if (fd_ < 0) return Result<std::size_t>::failure(EBADF);
  if (const auto ahead = direct_ ? std::nullopt : readAhead_.beforeRead(offset, bytes)) {
    ::posix_fadvise(fd_, static_cast<off_t>(ahead->offset), static_cast<off_t>(ahead->bytes), POSIX_FADV_WILLNEED);
  }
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
  writeBehind(offset, done);
  return Result<std::size_t>::success(done);
}

void FdHandle::writeBehind(std::uint64_t offset, std::size_t bytes) {
  if (!writeBehindWorks_) return;
  const WriteBehindStep step = writeBehind_.afterWrite(offset, bytes);
  // Only a head start: whatever fails here is left to the final flush, which reports it.
  if (step.start && ::sync_file_range(fd_, static_cast<off_t>(step.start->offset),
                                      static_cast<off_t>(step.start->bytes), SYNC_FILE_RANGE_WRITE) != 0) {
    writeBehindWorks_ = errno != EINVAL && errno != ESPIPE;
  }
  if (step.wait) {
    ::sync_file_range(fd_, static_cast<off_t>(step.wait->offset), static_cast<off_t>(step.wait->bytes),
                      SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
  }
}

Status FdHandle::flush() {
  if (fd_ < 0) return EBADF;
  return ::fsync(fd_) == 0 ? platform::kSuccess : lastError();
}

Status FdHandle::close() {
  if (fd_ < 0) return EBADF;
  if (lockFd_ >= 0) {
    ::close(lockFd_);
    lockFd_ = -1;
  }
  // The descriptor is gone whatever close says (EINTR included): never close it twice.
  const int result = ::close(std::exchange(fd_, -1));
  return result == 0 ? platform::kSuccess : lastError();
}

namespace {

// The read-back of a verify: O_DIRECT, so the medium answers and not the pages the copy wrote.
// Where the file system has no direct I/O (tmpfs), the clean cached pages are dropped instead
// (the destination was flushed before), and a block device's buffers with them.
Result<platform::BlockHandlePtr> openReadBack(const std::string& path) {
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd >= 0) return Result<platform::BlockHandlePtr>::success(std::make_unique<FdHandle>(fd, path, true));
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

Result<platform::BlockHandlePtr> openPath(const std::string& path, platform::OpenMode mode) {
  if (mode == platform::OpenMode::ReadBack) return openReadBack(path);
  const int flags = (readsOnly(mode) ? O_RDONLY : O_RDWR) | O_CLOEXEC;
  int fd = -1;
  do {
    fd = ::open(path.c_str(), flags);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return Result<platform::BlockHandlePtr>::failure(lastError());
  // Copies read front to back: let the kernel read ahead generously.
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return Result<platform::BlockHandlePtr>::success(std::make_unique<FdHandle>(fd, path));
}

}  // namespace linuxplatform
