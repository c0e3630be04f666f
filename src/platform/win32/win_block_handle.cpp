// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/win_block_handle.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <limits>
#include <thread>
#include <utility>

#include "platform/win32/device_identity.h"
#include "platform/win32/volume_extents.h"

namespace win32 {

namespace {

// A cancel that comes just before the job's thread enters its transfer finds none in flight: it
// is asked again, this often, this many times, unless the transfer has ended meanwhile.
constexpr std::chrono::milliseconds kCancelAgain{2};
constexpr int kCancelTries = 100;

}  // namespace

void WinBlockHandle::cancelOn(std::shared_ptr<platform::CancelToken> token) {
  cancelSubscription_ = token->onRequest([this]() { cancelTransfers(); });
  cancelToken_ = std::move(token);
}

void WinBlockHandle::cancelTransfers() {
  {
    const std::lock_guard lock(cancelGuard_);
    cancelled_ = true;
    if (reader_) reader_->cancel();
    if (writer_) writer_->cancel();
  }
  for (int tries = 0; tries < kCancelTries; ++tries) {
    {
      const std::lock_guard lock(cancelGuard_);
      if (!inOwnTransfer_ || !transferThread_.valid()) return;
      if (calls_.cancelSynchronousIo(transferThread_.get())) return;
    }
    std::this_thread::sleep_for(kCancelAgain);
  }
}

bool WinBlockHandle::cancelled() {
  const std::lock_guard lock(cancelGuard_);
  return cancelled_;
}

template <class Call>
DWORD WinBlockHandle::ownTransfer(Call call) {
  {
    const std::lock_guard lock(cancelGuard_);
    if (cancelled_) return ERROR_OPERATION_ABORTED;
    if (cancelToken_ && transferThreadId_ != GetCurrentThreadId()) {
      // Only where a cancel may come: the thread is opened once per thread that transfers.
      transferThreadId_ = GetCurrentThreadId();
      transferThread_ =
          UniqueHandle(OpenThread(THREAD_TERMINATE | THREAD_QUERY_LIMITED_INFORMATION, FALSE, transferThreadId_));
    }
    inOwnTransfer_ = true;
  }
  const DWORD error = call() ? ERROR_SUCCESS : GetLastError();
  const std::lock_guard lock(cancelGuard_);
  inOwnTransfer_ = false;
  return error;
}

void WinBlockHandle::setReader(std::unique_ptr<ReadAheadStream> reader) {
  std::unique_ptr<ReadAheadStream> ended;
  {
    const std::lock_guard lock(cancelGuard_);
    ended = std::exchange(reader_, std::move(reader));
    if (cancelled_ && reader_) reader_->cancel();
  }
}

void WinBlockHandle::setWriter(std::unique_ptr<WriteBehindStream> writer) {
  std::unique_ptr<WriteBehindStream> ended;
  {
    const std::lock_guard lock(cancelGuard_);
    ended = std::exchange(writer_, std::move(writer));
    if (cancelled_ && writer_) writer_->cancel();
  }
}

DWORD WinBlockHandle::control(DWORD code, void* out, DWORD outBytes) {
  DWORD returned = 0;
  return calls_.deviceIoControl(handle_, code, nullptr, 0, out, outBytes, &returned) ? ERROR_SUCCESS : GetLastError();
}

DWORD WinBlockHandle::seek(std::uint64_t offset) {
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<LONGLONG>::max())) return ERROR_NEGATIVE_SEEK;
  LARGE_INTEGER position{};
  position.QuadPart = static_cast<LONGLONG>(offset);
  return calls_.setFilePointerEx(handle_, position) ? ERROR_SUCCESS : GetLastError();
}

platform::Result<std::uint32_t> WinBlockHandle::bytesPerSector() {
  DISK_GEOMETRY geometry{};
  const DWORD error = control(IOCTL_DISK_GET_DRIVE_GEOMETRY, &geometry, sizeof geometry);
  if (error != ERROR_SUCCESS) return platform::Result<std::uint32_t>::failure(error);
  return platform::Result<std::uint32_t>::success(geometry.BytesPerSector);
}

platform::Result<std::uint64_t> WinBlockHandle::length() {
  if (kind_ == HandleKind::File) {
    // A file is as long as what was written to it.
    if (const platform::Status written = endWriteStream(); !written.ok()) {
      return platform::Result<std::uint64_t>::failure(written);
    }
    if (const platform::Status ended = setSparseEnd(); !ended.ok())
      return platform::Result<std::uint64_t>::failure(ended);
    LARGE_INTEGER size{};
    if (!calls_.getFileSizeEx(handle_, &size)) return platform::Result<std::uint64_t>::failure(GetLastError());
    return platform::Result<std::uint64_t>::success(static_cast<std::uint64_t>(size.QuadPart));
  }
  GET_LENGTH_INFORMATION info{};
  const DWORD error = control(IOCTL_DISK_GET_LENGTH_INFO, &info, sizeof info);
  if (error != ERROR_SUCCESS) return platform::Result<std::uint64_t>::failure(error);
  return platform::Result<std::uint64_t>::success(static_cast<std::uint64_t>(info.Length.QuadPart));
}

platform::Result<std::uint32_t> WinBlockHandle::diskNumber() {
  if (kind_ == HandleKind::Disk) return openedDiskNumber(calls_, handle_);
  const platform::Result<std::vector<DWORD>> disks = volumeDisks(calls_, handle_);
  if (!disks.ok()) return platform::Result<std::uint32_t>::failure(disks.error);
  return platform::Result<std::uint32_t>::success(disks.value.front());
}

platform::Status WinBlockHandle::lock() { return control(FSCTL_LOCK_VOLUME, nullptr, 0); }

platform::Status WinBlockHandle::dismount() { return control(FSCTL_DISMOUNT_VOLUME, nullptr, 0); }

WinBlockHandle::~WinBlockHandle() { static_cast<void>(close()); }  // a destructor has no one to tell

platform::Result<std::size_t> WinBlockHandle::plainRead(std::uint64_t offset, void* buffer, std::size_t bytes) {
  if (bytes > std::numeric_limits<DWORD>::max()) return platform::Result<std::size_t>::failure(ERROR_INVALID_PARAMETER);
  if (const DWORD error = seek(offset); error != ERROR_SUCCESS) return platform::Result<std::size_t>::failure(error);
  DWORD done = 0;
  const DWORD error = ownTransfer([&]() { return calls_.readFile(handle_, buffer, static_cast<DWORD>(bytes), &done); });
  if (error != ERROR_SUCCESS) return platform::Result<std::size_t>::failure(error);
  return platform::Result<std::size_t>::success(done);
}

platform::Result<std::size_t> WinBlockHandle::plainWrite(std::uint64_t offset, const void* buffer, std::size_t bytes) {
  if (bytes > std::numeric_limits<DWORD>::max()) return platform::Result<std::size_t>::failure(ERROR_INVALID_PARAMETER);
  if (const DWORD error = seek(offset); error != ERROR_SUCCESS) return platform::Result<std::size_t>::failure(error);
  // A short write without an error is retried from where it stopped; no progress is a failure.
  const auto* bytesLeft = static_cast<const unsigned char*>(buffer);
  std::size_t written = 0;
  while (written < bytes) {
    DWORD done = 0;
    const DWORD error = ownTransfer(
        [&]() { return calls_.writeFile(handle_, bytesLeft + written, static_cast<DWORD>(bytes - written), &done); });
    if (error != ERROR_SUCCESS) return platform::Result<std::size_t>::failure(error);
    if (done == 0) return platform::Result<std::size_t>::failure(ERROR_WRITE_FAULT);
    written += done;
  }
  return platform::Result<std::size_t>::success(written);
}

platform::Result<std::size_t> WinBlockHandle::readAt(std::uint64_t offset, void* buffer, std::size_t bytes) {
  if (!isOpen()) return platform::Result<std::size_t>::failure(ERROR_INVALID_HANDLE);
  if (cancelled()) return platform::Result<std::size_t>::failure(ERROR_OPERATION_ABORTED);
  // What was written must be there to be read.
  if (const platform::Status written = endWriteStream(); !written.ok()) {
    return platform::Result<std::size_t>::failure(written);
  }
  if (reader_ && reader_->position() != offset) setReader(nullptr);
  if (!reader_ && streams_ && !readStreamFailed_ && offset != 0 && offset == nextRead_) startReadStream(offset);
  auto* at = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  bool atEnd = false;
  if (reader_) {
    done = reader_->take(at, bytes);
    if (done < bytes) {
      // A read of the stream failed: the rest is read here, and meets the failure itself. Or
      // the data ends here: on a file nothing is left to read; a device meets its end itself.
      readStreamFailed_ = reader_->position() < reader_->end();
      atEnd = !readStreamFailed_ && kind_ == HandleKind::File;
      setReader(nullptr);
    } else if (reader_->position() >= reader_->end()) {
      setReader(nullptr);  // used up: its ring is not held through a verify
    }
  }
  // A file's end off the sector alignment cannot be read at past the system's cache (the call
  // fails): at or past it, a read gives nothing.
  if (!atEnd && done < bytes && kind_ == HandleKind::File && (offset + done) % kStreamAlignment != 0) {
    LARGE_INTEGER size{};
    atEnd = calls_.getFileSizeEx(handle_, &size) && offset + done >= static_cast<std::uint64_t>(size.QuadPart);
  }
  if (done < bytes && !atEnd) {
    const platform::Result<std::size_t> rest = plainRead(offset + done, at + done, bytes - done);
    if (!rest.ok()) return rest;
    done += rest.value;
  }
  nextRead_ = offset + done;
  return platform::Result<std::size_t>::success(done);
}

void WinBlockHandle::startReadStream(std::uint64_t offset) {
  const platform::Result<std::uint64_t> end = length();
  if (!end.ok() || offset >= end.value) return;
  try {
    setReader(
        std::make_unique<ReadAheadStream>(calls_, handle_, offset, end.value, kind_ == HandleKind::File, kReadStream));
  } catch (const std::exception&) {
    // No memory or thread for it: the reads are made one by one, as before.
  }
}

platform::Status WinBlockHandle::prepareWriteStream(std::uint64_t offset) {
  if (writer_ && writer_->position() != offset) {
    if (const platform::Status written = endWriteStream(); !written.ok()) return written;
  }
  // Only from the second write that follows the one before: the first went through the plain
  // handle, which had its say on whether anything may be written at all.
  if (!writer_ && streams_ && offset != 0 && offset == nextWrite_) {
    try {
      setWriter(std::make_unique<WriteBehindStream>(calls_, handle_, offset, skipZeroBlocks_, kWriteStream));
    } catch (const std::exception&) {
      // No memory or thread for it: the writes are made one by one, as before.
    }
  }
  return platform::kSuccess;
}

void* WinBlockHandle::writeSpace(std::uint64_t offset, std::size_t bytes) {
  space_ = nullptr;
  // Only where the writes follow each other: a stream that must end is left to writeAt, which
  // reports what its end meets. A sparse file's writes are split on the ring's blocks, so that
  // whole MiBs of zeros lie within one of them: none is built in the ring, where a chunk is never
  // split.
  if (!isOpen() || skipZeroBlocks_ || (writer_ && writer_->position() != offset)) return nullptr;
  if (!prepareWriteStream(offset).ok() || !writer_) return nullptr;
  space_ = writer_->space(bytes);
  spaceOffset_ = offset;
  spaceBytes_ = bytes;
  return space_;
}

platform::Result<std::size_t> WinBlockHandle::writeAt(std::uint64_t offset, const void* buffer, std::size_t bytes) {
  if (!isOpen()) return platform::Result<std::size_t>::failure(ERROR_INVALID_HANDLE);
  if (lostWrite_ != platform::kSuccess) return platform::Result<std::size_t>::failure(lostWrite_);
  if (cancelled()) return platform::Result<std::size_t>::failure(ERROR_OPERATION_ABORTED);
  setReader(nullptr);  // what it read ahead may be written over
  // Built in the ring: the room is the stream's, at its position, until the stream moves on.
  const bool built = space_ != nullptr && buffer == space_;
  space_ = nullptr;
  if (built && (offset != spaceOffset_ || bytes > spaceBytes_)) {
    return platform::Result<std::size_t>::failure(ERROR_INVALID_PARAMETER);
  }
  if (const platform::Status written = prepareWriteStream(offset); !written.ok()) {
    return platform::Result<std::size_t>::failure(written);
  }
  written_ = true;
  std::size_t done = 0;
  if (writer_) {
    // Taken now, written behind: a write that fails is reported by a later write or the flush.
    const platform::Status earlier = built ? writer_->commit(bytes) : writer_->put(buffer, bytes);
    if (!earlier.ok()) return platform::Result<std::size_t>::failure(earlier);
    done = bytes;
  } else {
    const platform::Result<std::size_t> written = plainWrite(offset, buffer, bytes);
    if (!written.ok()) return written;
    done = written.value;
  }
  nextWrite_ = offset + done;
  writtenEnd_ = std::max(writtenEnd_, nextWrite_);
  return platform::Result<std::size_t>::success(done);
}

platform::Status WinBlockHandle::endWriteStream() {
  space_ = nullptr;
  if (writer_) {
    const platform::Status written = writer_->finish();
    setWriter(nullptr);
    if (!written.ok()) lostWrite_ = written;
  }
  // Once a write in flight failed, so does every later transfer, flush and close: what was taken
  // as written is not there.
  return lostWrite_;
}

platform::Status WinBlockHandle::setSparseEnd() {
  if (!skipZeroBlocks_) return platform::kSuccess;
  LARGE_INTEGER size{};
  if (!calls_.getFileSizeEx(handle_, &size)) return GetLastError();
  if (static_cast<std::uint64_t>(size.QuadPart) >= writtenEnd_) return platform::kSuccess;
  if (const DWORD error = seek(writtenEnd_); error != ERROR_SUCCESS) return error;
  return calls_.setEndOfFile(handle_) ? ERROR_SUCCESS : GetLastError();
}

platform::Status WinBlockHandle::flush() {
  if (!isOpen()) return ERROR_INVALID_HANDLE;
  if (const platform::Status written = endWriteStream(); !written.ok()) return written;
  if (const platform::Status ended = setSparseEnd(); !ended.ok()) return ended;
  return ownTransfer([this]() { return calls_.flushFileBuffers(handle_); });
}

platform::Status WinBlockHandle::close() {
  if (!isOpen()) return ERROR_INVALID_HANDLE;
  // Writes not flushed belong to a job that stopped without storing its data (cancelled, or
  // failed): they are given up, and a transfer a slow or dead device holds is cancelled, so the
  // close does not wait for the whole ring. Then the streams' threads end before the handle.
  platform::Status written = lostWrite_;
  if (writer_) {
    writer_->abandon();
    setWriter(nullptr);
    written = ERROR_OPERATION_ABORTED;
  }
  space_ = nullptr;
  setReader(nullptr);
  // A disk a job wrote whole may hold a new partition table: the system is asked to read it now
  // rather than at the next restart. Its answer changes nothing of the data already stored. A
  // job that failed or was cancelled left a disk without a table, which nothing should mount.
  if (kind_ == HandleKind::Disk && written_ && completed_ && written.ok()) {
    control(IOCTL_DISK_UPDATE_PROPERTIES, nullptr, 0);
  }
  const HANDLE handle = std::exchange(handle_, INVALID_HANDLE_VALUE);
  const platform::Status closed = calls_.closeHandle(handle) ? ERROR_SUCCESS : GetLastError();
  return closed.ok() ? written : closed;
}

}  // namespace win32
