// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/blockio/fd_handle.h"

#include <fcntl.h>
#include <linux/cdrom.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <memory>
#include <optional>
#include <string>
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
// Streams: blocks of 4 MiB (a device moves few large transfers faster than many small ones), 8
// ahead of the reads, at most 3 behind the writes: one filling, one waiting, one being written.
// A deeper write ring gains nothing, and a copy from the page cache pays for it: what is written
// has left the processor's caches by the time a block that far back is written.
constexpr std::size_t kStreamBlock = 4 << 20;
constexpr std::size_t kReadStreamDepth = 8;
constexpr std::size_t kWriteStreamDepth = 3;
// How far ahead a read looks whether the page cache holds what follows.
constexpr std::uint64_t kCacheProbe = 4 * kMiB;

// A regular file of a file system in memory (tmpfs, ramfs): its writes are memory copies that never
// wait for a device, so a thread that writes them behind overlaps nothing and only costs the data a
// trip between processor caches.
bool inMemoryFile(int fd) {
  struct stat info {};
  struct statfs system {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ::fstatfs(fd, &system) != 0) return false;
  const auto type = static_cast<unsigned long>(system.f_type);
  return type == TMPFS_MAGIC || type == RAMFS_MAGIC;
}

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

void FdHandle::allowStreams() {
  streams_ = true;
  writeStreams_ = !inMemoryFile(fd_);
}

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
  // A file is as long as what was written to it.
  if (const Status written = endWriteStream(); !written.ok()) return Result<std::uint64_t>::failure(written);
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
  // What was written must be there to be read.
  if (const platform::Status written = endWriteStream(); !written.ok()) return Result<std::size_t>::failure(written);
  if (reader_ && reader_->position() != offset) reader_.reset();
  if (!reader_ && streams_ && !readStreamEnded_ && offset != 0 && offset == nextRead_ && offset >= cachedUntil_) {
    if (pageCacheHolds(fd_, offset, kCacheProbe)) {
      cachedUntil_ = offset + kCacheProbe;
    } else {
      startReadStream(offset);
    }
  }
  auto* at = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  if (reader_) {
    done = reader_->take(at, bytes);
    if (done < bytes) {
      // The data ends here, or a read of the stream failed: the rest is read here, and meets the
      // end or the failure itself.
      reader_.reset();
      readStreamEnded_ = true;
    }
  } else if ((!streams_ || readStreamEnded_) && !direct_) {
    // Without a stream the kernel is asked to read ahead. Not where a stream may come: what it
    // read into the cache would look like a cached source and keep the stream away.
    if (const auto ahead = readAhead_.beforeRead(offset, bytes)) {
      ::posix_fadvise(fd_, static_cast<off_t>(ahead->offset), static_cast<off_t>(ahead->bytes), POSIX_FADV_WILLNEED);
    }
  }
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
  nextRead_ = offset + done;
  return Result<std::size_t>::success(done);
}

void FdHandle::startReadStream(std::uint64_t offset) {
  const Result<std::uint64_t> end = length();
  if (!end.ok() || offset >= end.value) return;
  try {
    reader_ = std::make_unique<ReadAheadStream>(fd_, directFd(), offset, end.value, kStreamBlock, kReadStreamDepth);
  } catch (const std::exception&) {
    // No memory or thread for it: the reads are made one by one, as before.
  }
}

Status FdHandle::prepareWriteStream(std::uint64_t offset) {
  if (writer_ && writer_->position() != offset) {
    if (const Status written = endWriteStream(); !written.ok()) return written;
  }
  if (!writer_ && writeStreams_ && offset != 0 && offset == nextWrite_) {
    try {
      writer_ = std::make_unique<WriteBehindStream>(fd_, directFd(), offset, kStreamBlock, kWriteStreamDepth,
                                                    WriteBehindWindow(kWriteBehindStep, kWriteBehindDepth));
    } catch (const std::exception&) {
      // No memory or thread for it: the writes are made one by one, as before.
    }
  }
  return platform::kSuccess;
}

void* FdHandle::writeSpace(std::uint64_t offset, std::size_t bytes) {
  space_ = nullptr;
  // Only where the writes follow each other: a stream that must end is left to writeAt, which
  // reports what its end meets.
  if (fd_ < 0 || (writer_ && writer_->position() != offset)) return nullptr;
  if (!prepareWriteStream(offset).ok() || !writer_) return nullptr;
  space_ = writer_->space(bytes);
  spaceOffset_ = offset;
  spaceBytes_ = bytes;
  return space_;
}

Result<std::size_t> FdHandle::writeAt(std::uint64_t offset, const void* buffer, std::size_t bytes) {
  if (fd_ < 0) return Result<std::size_t>::failure(EBADF);
  reader_.reset();  // what it read ahead may be written over
  // Built in the ring: the room is the stream's, at its position, until the stream moves on.
  const bool built = space_ != nullptr && buffer == space_;
  space_ = nullptr;
  if (built && (offset != spaceOffset_ || bytes > spaceBytes_)) return Result<std::size_t>::failure(EINVAL);
  if (const Status written = prepareWriteStream(offset); !written.ok()) return Result<std::size_t>::failure(written);
  if (writer_) {
    // Taken now, written behind: a write that fails is reported by a later write or the flush.
    const platform::Status earlier = built ? writer_->commit(bytes) : writer_->put(buffer, bytes);
    if (!earlier.ok()) return Result<std::size_t>::failure(earlier);
    nextWrite_ = offset + bytes;
    return Result<std::size_t>::success(bytes);
  }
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
  nextWrite_ = offset + done;
  return Result<std::size_t>::success(done);
}

Status FdHandle::endWriteStream() {
  space_ = nullptr;
  if (!writer_) return platform::kSuccess;
  const Status written = writer_->finish();
  writer_.reset();
  return written;
}

int FdHandle::directFd() {
  if (!directTried_) {
    directTried_ = true;
    // Opened through the descriptor, not the path: the very file this handle has open.
    const int access = ::fcntl(fd_, F_GETFL) & O_ACCMODE;
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    do {
      directFd_ = ::open(self.c_str(), access | O_DIRECT | O_CLOEXEC);
    } while (directFd_ < 0 && errno == EINTR);
  }
  return directFd_;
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
  if (const Status written = endWriteStream(); !written.ok()) return written;
  return ::fsync(fd_) == 0 ? platform::kSuccess : lastError();
}

Status FdHandle::close() {
  if (fd_ < 0) return EBADF;
  // What was put is written (a cancelled copy keeps every chunk it counted), then the streams'
  // threads end before the descriptors they use.
  const Status written = endWriteStream();
  reader_.reset();
  if (directFd_ >= 0) ::close(std::exchange(directFd_, -1));
  if (lockFd_ >= 0) {
    ::close(lockFd_);
    lockFd_ = -1;
  }
  // The descriptor is gone whatever close says (EINTR included): never close it twice.
  const int result = ::close(std::exchange(fd_, -1));
  if (result != 0) return lastError();
  return written;
}

namespace {

// The read-back of a verify: O_DIRECT, so the medium answers and not the pages the copy wrote.
// Where the file system has no direct I/O (tmpfs), the clean cached pages are dropped instead
// (the destination was flushed before), and a block device's buffers with them. No streams: the
// read-back reads whole aligned pieces itself.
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
  // A listing's look reads a sector or two. An optical drive is read only as far as the copy asks:
  // past a disc's data, reads can retry for minutes before they fail.
  auto handle = std::make_unique<FdHandle>(fd, path);
  if (mode != platform::OpenMode::Probe && ::ioctl(fd, CDROM_GET_CAPABILITY, 0) < 0) handle->allowStreams();
  return Result<platform::BlockHandlePtr>::success(std::move(handle));
}

}  // namespace linuxplatform
