// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A descriptor's handle that keeps the device busy around a front-to-back copy. Once reads have
// followed each other for a MiB (writes: from the second that follows the one before), a stream of large aligned blocks
// reads ahead of the copy or writes behind it, several blocks in flight at once, through direct I/O where the file
// takes it. Reads the page cache holds are made at once: a stream's extra copy would cost more than it saves. Where
// streams are not allowed (a drive whose reads past the data retry for long), the kernel is only asked to read ahead
// and write out early. Everything else is the plain handle's.
#include <cstdint>
#include <memory>

#include "platform/device_io.h"
#include "platform/linux/blockio/fd_handle.h"
#include "platform/linux/blockio/stream_window.h"
#include "platform/linux/blockio/transfer_stream.h"

namespace linuxplatform {

// The write ring behind a compressor: its bytes come at the compressor's pace and are a fraction
// of the copy's, so smaller blocks keep as many writes in flight in a fifth of the memory, which
// the compressor's own jobs take instead (see codec::kEncoderMemory).
inline constexpr StreamShape kCompressedWriteStream{std::size_t{1} << 20, 8, 4};

class StreamedHandle final : public platform::BlockHandle {
 public:
  // streams: front-to-back transfers may be streamed. Writes to a file in memory are made at once
  // all the same: no device is there to keep busy.
  StreamedHandle(std::unique_ptr<FdHandle> plain, bool streams);
  ~StreamedHandle() override;
  StreamedHandle(const StreamedHandle&) = delete;
  StreamedHandle& operator=(const StreamedHandle&) = delete;

  platform::Result<std::uint32_t> bytesPerSector() override { return plain_->bytesPerSector(); }
  platform::Result<std::uint64_t> length() override;
  platform::Result<std::uint32_t> diskNumber() override { return plain_->diskNumber(); }
  platform::Status lock() override { return plain_->lock(); }
  platform::Status dismount() override { return plain_->dismount(); }
  platform::Result<std::size_t> readAt(std::uint64_t offset, void* buffer, std::size_t bytes) override;
  platform::Result<std::size_t> writeAt(std::uint64_t offset, const void* buffer, std::size_t bytes) override;
  // Inside the write stream's ring, where one runs or starts for a write at offset.
  void* writeSpace(std::uint64_t offset, std::size_t bytes) override;
  platform::Status flush() override;
  platform::Status close() override;
  [[nodiscard]] std::string identity() const override { return plain_->identity(); }
  ReadBackOpener readBackOpener() override { return plain_->readBackOpener(); }

  [[nodiscard]] const FdHandle& plain() const { return *plain_; }
  // A new file's writes leave whole streamed blocks of zeros as holes (they read as zeros); the
  // flush gives the file its full length.
  void leaveHoles() { holes_ = true; }
  // The shape of the write ring from here on (kWriteStream unless told).
  void shapeWrites(StreamShape shape) { writeShape_ = shape; }

 private:
  void startReadStream(std::uint64_t offset);
  // A write at offset is next: a stream that does not take it there ends (its result), and one is
  // started where writes follow each other.
  platform::Status prepareWriteStream(std::uint64_t offset);
  platform::Status endWriteStream();
  // Starts and waits for the early write-out of buffered writes: a write that failed there.
  platform::Status writeBehind(std::uint64_t offset, std::size_t bytes);
  // The same file opened again for direct I/O, once; -1 where it cannot be.
  int directFd();

  std::unique_ptr<FdHandle> plain_;
  ReadAheadWindow readAhead_;
  WriteBehindWindow writeBehind_;
  bool writeBehindWorks_ = true;
  platform::ErrorCode writeOutFailure_ = platform::kSuccess;  // met by a write-out, kept for every later call
  bool streams_ = false;
  bool writeStreams_ = false;
  int directFd_ = -1;
  bool directTried_ = false;
  std::uint64_t nextRead_ = 0;   // where a read that follows the last one starts
  std::uint64_t runStart_ = 0;   // where the reads that followed each other up to it began
  std::uint64_t nextWrite_ = 0;  // where a write that follows the last one starts
  bool holes_ = false;
  StreamShape writeShape_ = kWriteStream;
  std::uint64_t writtenEnd_ = 0;     // the end of the furthest write taken, holes included
  bool readStreamEnded_ = false;     // a read stream ended before its reads did: no other is started
  std::uint64_t cachedUntil_ = 0;    // the reads before this were found in the page cache
  std::uint64_t readStreamEnd_ = 0;  // where the read stream's data ends
  std::unique_ptr<ReadAheadStream> reader_;
  std::unique_ptr<WriteBehindStream> writer_;
  // The room writeSpace gave last, until the next write or the stream's end.
  void* space_ = nullptr;
  std::uint64_t spaceOffset_ = 0;
  std::size_t spaceBytes_ = 0;
};

// The plain descriptor handle inside a handle this platform opened (a streamed one or a plain
// one), or nullptr for any other handle.
const FdHandle* plainHandleOf(const platform::BlockHandle& handle);

}  // namespace linuxplatform
