// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/blockio/streamed_handle.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <string>
#include <utility>

#include "platform/linux/blockio/write_out.h"

namespace linuxplatform {

namespace {

using platform::Result;
using platform::Status;

// Read-ahead: 32 MiB ahead of the position, asked for 4 MiB at a time. Write-behind: started 8 MiB
// at a time, at most 32 MiB in flight: the devices stay busy on both sides of the copy while
// dirty data stays a few tens of MiB, so the final flush is short.
constexpr std::uint64_t kMiB = 1 << 20;
constexpr std::uint64_t kReadAheadWindow = 32 * kMiB;
constexpr std::uint64_t kReadAheadStep = 4 * kMiB;
constexpr std::uint64_t kWriteBehindStep = 8 * kMiB;
constexpr std::uint64_t kWriteBehindDepth = 4;
// How long a run of reads that follow each other must be before a read stream starts.
constexpr std::uint64_t kStreamAfterRun = kMiB;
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

}  // namespace

StreamedHandle::StreamedHandle(std::unique_ptr<FdHandle> plain, bool streams)
    : plain_(std::move(plain)),
      readAhead_(kReadAheadWindow, kReadAheadStep),
      writeBehind_(kWriteBehindStep, kWriteBehindDepth),
      streams_(streams),
      writeStreams_(streams && !inMemoryFile(plain_->fd())) {}

StreamedHandle::~StreamedHandle() { static_cast<void>(close()); }  // a destructor has no one to tell

Result<std::uint64_t> StreamedHandle::length() {
  // A file is as long as what was written to it.
  if (const Status written = endWriteStream(); !written.ok()) return Result<std::uint64_t>::failure(written);
  return plain_->length();
}

Result<std::size_t> StreamedHandle::readAt(std::uint64_t offset, void* buffer, std::size_t bytes) {
  const int fd = plain_->fd();
  if (fd < 0) return Result<std::size_t>::failure(EBADF);
  // What was written must be there to be read.
  if (const Status written = endWriteStream(); !written.ok()) return Result<std::size_t>::failure(written);
  if (reader_ && reader_->position() != offset) reader_.reset();
  if (offset != nextRead_) runStart_ = offset;
  // A stream (its ring, its threads) only for a run of reads that has gone on for a while: a
  // reader that hops through a file (a compressed image's headers) reads a page here and there.
  if (!reader_ && streams_ && !readStreamEnded_ && offset != 0 && offset == nextRead_ &&
      offset - runStart_ >= kStreamAfterRun && offset >= cachedUntil_) {
    if (pageCacheHolds(fd, offset, kCacheProbe)) {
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
    } else if (reader_->position() >= readStreamEnd_) {
      // All it was to read is taken: its ring and threads go now, not with the handle, which a
      // Verify keeps open while it reads the copy back.
      reader_.reset();
    }
  } else if ((!streams_ || readStreamEnded_) && !plain_->direct()) {
    // Without a stream the kernel is asked to read ahead. Not where a stream may come: what it
    // read into the cache would look like a cached source and keep the stream away.
    if (const auto ahead = readAhead_.beforeRead(offset, bytes)) {
      ::posix_fadvise(fd, static_cast<off_t>(ahead->offset), static_cast<off_t>(ahead->bytes), POSIX_FADV_WILLNEED);
    }
  }
  if (done < bytes) {
    const Result<std::size_t> rest = plain_->readAt(offset + done, at + done, bytes - done);
    if (!rest.ok()) return rest;
    done += rest.value;
  }
  nextRead_ = offset + done;
  return Result<std::size_t>::success(done);
}

void StreamedHandle::startReadStream(std::uint64_t offset) {
  const Result<std::uint64_t> end = length();
  if (!end.ok() || offset >= end.value) return;
  try {
    reader_ = std::make_unique<ReadAheadStream>(plain_->fd(), directFd(), offset, end.value, kReadStream);
    readStreamEnd_ = end.value;
  } catch (const std::exception&) {
    // No memory or thread for it: the reads are made one by one, as before.
  }
}

Status StreamedHandle::prepareWriteStream(std::uint64_t offset) {
  if (writer_ && writer_->position() != offset) {
    if (const Status written = endWriteStream(); !written.ok()) return written;
  }
  // Only from the second write that follows the one before: the first went through the plain
  // handle, which had its say on whether anything may be written at all.
  if (!writer_ && writeStreams_ && offset != 0 && offset == nextWrite_) {
    try {
      writer_ = std::make_unique<WriteBehindStream>(plain_->fd(), directFd(), offset, writeShape_,
                                                    WriteBehindWindow(kWriteBehindStep, kWriteBehindDepth), holes_);
    } catch (const std::exception&) {
      // No memory or thread for it: the writes are made one by one, as before.
    }
  }
  return platform::kSuccess;
}

void* StreamedHandle::writeSpace(std::uint64_t offset, std::size_t bytes) {
  space_ = nullptr;
  // Only where the writes follow each other: a stream that must end is left to writeAt, which
  // reports what its end meets.
  if (plain_->fd() < 0 || (writer_ && writer_->position() != offset)) return nullptr;
  if (!prepareWriteStream(offset).ok() || !writer_) return nullptr;
  space_ = writer_->space(bytes);
  spaceOffset_ = offset;
  spaceBytes_ = bytes;
  return space_;
}

Result<std::size_t> StreamedHandle::writeAt(std::uint64_t offset, const void* buffer, std::size_t bytes) {
  if (plain_->fd() < 0) return Result<std::size_t>::failure(EBADF);
  reader_.reset();  // what it read ahead may be written over
  // Built in the ring: the room is the stream's, at its position, until the stream moves on.
  const bool built = space_ != nullptr && buffer == space_;
  space_ = nullptr;
  if (built && (offset != spaceOffset_ || bytes > spaceBytes_)) return Result<std::size_t>::failure(EINVAL);
  if (const Status written = prepareWriteStream(offset); !written.ok()) return Result<std::size_t>::failure(written);
  if (writer_) {
    // Taken now, written behind: a write that fails is reported by a later write or the flush.
    const Status earlier = built ? writer_->commit(bytes) : writer_->put(buffer, bytes);
    if (!earlier.ok()) return Result<std::size_t>::failure(earlier);
    nextWrite_ = offset + bytes;
    writtenEnd_ = std::max(writtenEnd_, nextWrite_);
    return Result<std::size_t>::success(bytes);
  }
  const Result<std::size_t> written = plain_->writeAt(offset, buffer, bytes);
  if (!written.ok()) return written;
  if (const Status out = writeBehind(offset, written.value); !out.ok()) return Result<std::size_t>::failure(out);
  nextWrite_ = offset + written.value;
  writtenEnd_ = std::max(writtenEnd_, nextWrite_);
  return written;
}

Status StreamedHandle::endWriteStream() {
  space_ = nullptr;
  if (!writer_) return platform::kSuccess;
  const Status written = writer_->finish();
  writer_.reset();
  return written;
}

int StreamedHandle::directFd() {
  if (!directTried_) {
    directTried_ = true;
    // Opened through the descriptor, not the path: the very file this handle has open.
    const int access = ::fcntl(plain_->fd(), F_GETFL) & O_ACCMODE;
    const std::string self = "/proc/self/fd/" + std::to_string(plain_->fd());
    do {
      directFd_ = ::open(self.c_str(), access | O_DIRECT | O_CLOEXEC);
    } while (directFd_ < 0 && errno == EINTR);
  }
  return directFd_;
}

Status StreamedHandle::writeBehind(std::uint64_t offset, std::size_t bytes) {
  if (writeOutFailure_ != platform::kSuccess) return writeOutFailure_;
  if (!writeBehindWorks_) return platform::kSuccess;
  const WriteOutResult result = writeOutStep(plain_->fd(), writeBehind_.afterWrite(offset, bytes));
  writeBehindWorks_ = result.works;
  // Kept: the wait took the error from the descriptor, so the flush would not see it again.
  writeOutFailure_ = result.error;
  return result.error;
}

Status StreamedHandle::flush() {
  if (plain_->fd() < 0) return EBADF;
  if (const Status written = endWriteStream(); !written.ok()) return written;
  if (writeOutFailure_ != platform::kSuccess) return writeOutFailure_;
  if (holes_) {
    // Blocks of zeros at the end were left unwritten: the file still ends where the data does.
    struct stat info {};
    if (::fstat(plain_->fd(), &info) != 0) return static_cast<platform::ErrorCode>(errno);
    if (static_cast<std::uint64_t>(info.st_size) < writtenEnd_ &&
        ::ftruncate(plain_->fd(), static_cast<off_t>(writtenEnd_)) != 0) {
      return static_cast<platform::ErrorCode>(errno);
    }
  }
  return plain_->flush();
}

Status StreamedHandle::close() {
  if (plain_->fd() < 0) return EBADF;
  // What was put is written (a cancelled copy keeps every chunk it counted), then the streams'
  // threads end before the descriptors they use.
  const Status written = endWriteStream();
  reader_.reset();
  if (directFd_ >= 0) ::close(std::exchange(directFd_, -1));
  const Status closed = plain_->close();
  return closed.ok() ? written : closed;
}

const FdHandle* plainHandleOf(const platform::BlockHandle& handle) {
  if (const auto* streamed = dynamic_cast<const StreamedHandle*>(&handle)) return &streamed->plain();
  return dynamic_cast<const FdHandle*>(&handle);
}

}  // namespace linuxplatform
