// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A device or file reached through a file descriptor: positioned transfers that go on until the
// whole count has moved (or the end of a file is met), fsync as the flush, and an exclusive open
// of the same block device as the lock. Front-to-back transfers overlap with the copy: from the
// second one that follows the one before, a stream of large aligned blocks reads ahead of them or
// writes behind them on a thread of its own, through direct I/O where the file takes it. Reads the
// page cache holds are made at once: a stream's extra copy would cost more than it saves.
#include <memory>
#include <string>

#include "platform/device_io.h"
#include "platform/linux/blockio/stream_window.h"
#include "platform/linux/blockio/transfer_stream.h"

namespace linuxplatform {

class FdHandle : public platform::BlockHandle {
 public:
  // Takes ownership of fd; path is what it was opened as (the lock opens it again). direct: fd
  // was opened with O_DIRECT, so nothing is read ahead into the cache and a short read ends a
  // transfer (its continuation would not be aligned).
  FdHandle(int fd, std::string path, bool direct = false);
  ~FdHandle() override;
  FdHandle(const FdHandle&) = delete;
  FdHandle& operator=(const FdHandle&) = delete;

  platform::Result<std::uint32_t> bytesPerSector() override;
  platform::Result<std::uint64_t> length() override;
  platform::Result<std::uint32_t> diskNumber() override;
  platform::Status lock() override;
  platform::Status dismount() override;
  platform::Result<std::size_t> readAt(std::uint64_t offset, void* buffer, std::size_t bytes) override;
  platform::Result<std::size_t> writeAt(std::uint64_t offset, const void* buffer, std::size_t bytes) override;
  // Inside the write stream's ring, where one runs or starts for a write at offset.
  void* writeSpace(std::uint64_t offset, std::size_t bytes) override;
  platform::Status flush() override;
  platform::Status close() override;

  // Lets front-to-back transfers be streamed (not for a drive whose reads past the data retry for
  // long, nor for a look at a sector or two). Writes to a file in memory are made at once.
  void allowStreams();

  [[nodiscard]] int fd() const { return fd_; }
  [[nodiscard]] const std::string& path() const { return path_; }

 private:
  [[nodiscard]] bool isBlockDevice() const;
  void writeBehind(std::uint64_t offset, std::size_t bytes);
  void startReadStream(std::uint64_t offset);
  // A write at offset is next: a stream that does not take it there ends (its result), and one is
  // started where writes follow each other.
  platform::Status prepareWriteStream(std::uint64_t offset);
  platform::Status endWriteStream();
  // The same file opened again for direct I/O, once; -1 where it cannot be.
  int directFd();

  int fd_;
  int lockFd_ = -1;
  std::string path_;
  ReadAheadWindow readAhead_;
  WriteBehindWindow writeBehind_;
  bool writeBehindWorks_ = true;
  bool streams_ = false;
  bool writeStreams_ = false;
  int directFd_ = -1;
  bool directTried_ = false;
  std::uint64_t nextRead_ = 0;     // where a read that follows the last one starts
  std::uint64_t nextWrite_ = 0;    // where a write that follows the last one starts
  bool readStreamEnded_ = false;   // a read stream ended before its reads did: no other is started
  std::uint64_t cachedUntil_ = 0;  // the reads before this were found in the page cache
  std::unique_ptr<ReadAheadStream> reader_;
  std::unique_ptr<WriteBehindStream> writer_;
  // The room writeSpace gave last, until the next write or the stream's end.
  void* space_ = nullptr;
  std::uint64_t spaceOffset_ = 0;
  std::size_t spaceBytes_ = 0;
  bool direct_ = false;
};

// Opens path with the access of mode (read for the reading modes, read and write otherwise).
platform::Result<platform::BlockHandlePtr> openPath(const std::string& path, platform::OpenMode mode);

// The sector size a plain file stands in with when it takes a device's place.
inline constexpr std::uint32_t kFileSectorSize = 512;

}  // namespace linuxplatform
