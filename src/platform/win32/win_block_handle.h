// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A volume, disk, optical drive or file opened through the kernel calls; closes its handle once.
// From the second transfer that follows the one before, a stream of large aligned blocks reads
// ahead of a front-to-back copy or writes behind it, several blocks in flight at once, while the
// copy's chunks stay its steps. Not on an optical drive, whose reads past the data may retry for
// long.
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/device_io.h"
#include "platform/win32/kernel_calls.h"
#include "platform/win32/transfer_streams.h"
#include "platform/win32/unique_handle.h"

namespace win32 {

enum class HandleKind {
  File,
  Volume,
  Disk,  // a whole disk: once a job wrote it whole, the system reads its partition table again at the close
  Other,
};

class WinBlockHandle final : public platform::BlockHandle {
 public:
  // writable: opened to be written (a restore's target), which reads back in place.
  WinBlockHandle(KernelCalls& calls, HANDLE handle, HandleKind kind, bool writable = false)
      : calls_(calls), handle_(handle), kind_(kind), writable_(writable), streams_(kind != HandleKind::Other) {}
  ~WinBlockHandle() override;
  WinBlockHandle(const WinBlockHandle&) = delete;
  WinBlockHandle& operator=(const WinBlockHandle&) = delete;

  [[nodiscard]] HANDLE native() const { return handle_; }
  // A new sparse file: whole aligned MiBs of zeros are not written (they read as zeros), and the
  // flush sets the file's end where the last of them were skipped.
  void skipZeroBlocks() { skipZeroBlocks_ = true; }

  platform::Result<std::uint32_t> bytesPerSector() override;
  platform::Result<std::uint64_t> length() override;
  // A disk's own number, asked of the handle; a volume's: the disk of its first extent, however
  // many extents it has.
  platform::Result<std::uint32_t> diskNumber() override;
  platform::Status lock() override;
  platform::Status dismount() override;
  platform::Result<std::size_t> readAt(std::uint64_t offset, void* buffer, std::size_t bytes) override;
  platform::Result<std::size_t> writeAt(std::uint64_t offset, const void* buffer, std::size_t bytes) override;
  // Inside the write stream's ring, where one runs or starts for a write at offset.
  void* writeSpace(std::uint64_t offset, std::size_t bytes) override;
  // Waits for the writes in flight, then stores everything on the medium.
  platform::Status flush() override;
  // A volume or disk written through this handle is read back through it while it still holds
  // its lock: a second open is refused then, and once it is closed the system may mount the
  // volume again and write to it. Volume and disk handles are not cached by the system.
  [[nodiscard]] bool readsBackInPlace() const override {
    return writable_ && (kind_ == HandleKind::Volume || kind_ == HandleKind::Disk);
  }
  void completed() override { completed_ = true; }
  // A cancel ends the streams' transfers and the one the job's thread has in flight
  // (CancelSynchronousIo); from then on every read, write and flush fails with
  // ERROR_OPERATION_ABORTED.
  void cancelOn(std::shared_ptr<platform::CancelToken> token) override;
  // Without a flush since the last write, what was taken and is not written yet is given up and
  // the transfers in flight are cancelled (the close then fails: not all of it is stored). Nothing
  // is written once this returns.
  platform::Status close() override;

 private:
  [[nodiscard]] bool isOpen() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  DWORD control(DWORD code, void* out, DWORD outBytes);
  DWORD seek(std::uint64_t offset);
  platform::Result<std::size_t> plainRead(std::uint64_t offset, void* buffer, std::size_t bytes);
  platform::Result<std::size_t> plainWrite(std::uint64_t offset, const void* buffer, std::size_t bytes);
  void startReadStream(std::uint64_t offset);
  // A write at offset is next: a stream that does not take it there ends (its result), and one is
  // started where writes follow each other.
  platform::Status prepareWriteStream(std::uint64_t offset);
  platform::Status endWriteStream();
  // A sparse file whose last blocks were skipped ends where the writes did.
  platform::Status setSparseEnd();
  // The streams change under the guard, so that a cancel from another thread reaches the ones
  // in use; the ones they replace end outside it.
  void setReader(std::unique_ptr<ReadAheadStream> reader);
  void setWriter(std::unique_ptr<WriteBehindStream> writer);
  // A transfer the job's thread makes itself (call: the kernel call, FALSE on failure), which a
  // cancel from another thread ends: its error; ERROR_OPERATION_ABORTED once cancelled, without
  // calling it.
  template <class Call>
  DWORD ownTransfer(Call call);
  [[nodiscard]] bool cancelled();
  void cancelTransfers();

  KernelCalls& calls_;
  HANDLE handle_;
  HandleKind kind_;
  bool writable_;
  bool written_ = false;
  bool completed_ = false;
  bool streams_;
  bool skipZeroBlocks_ = false;
  std::uint64_t nextRead_ = 0;                          // where a read that follows the last one starts
  std::uint64_t nextWrite_ = 0;                         // where a write that follows the last one starts
  std::uint64_t writtenEnd_ = 0;                        // the end of the furthest write
  bool readStreamFailed_ = false;                       // a read stream ended before its data did: no other is started
  platform::ErrorCode lostWrite_ = platform::kSuccess;  // the failure of a write taken and written behind
  std::unique_ptr<ReadAheadStream> reader_;
  std::unique_ptr<WriteBehindStream> writer_;
  // The room writeSpace gave last, until the next write or the stream's end.
  void* space_ = nullptr;
  std::uint64_t spaceOffset_ = 0;
  std::size_t spaceBytes_ = 0;
  std::mutex cancelGuard_;  // what follows, and which streams are in use
  bool cancelled_ = false;
  bool inOwnTransfer_ = false;
  DWORD transferThreadId_ = 0;
  UniqueHandle transferThread_;  // the job's thread, to cancel its transfer by
  std::shared_ptr<platform::CancelToken> cancelToken_;
  platform::CancelToken::Subscription cancelSubscription_;  // last: it ends before what its call uses
};

}  // namespace win32
