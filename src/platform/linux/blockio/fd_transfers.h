// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A transfer ring's positioned reads and writes on a descriptor: pread and pwrite, through a
// second descriptor of the same file opened for direct I/O where a transfer's shape allows, so a
// cold source costs no copy into the page cache; buffered writes have their write-out started and
// waited for behind them, so dirty data stays bounded and the final flush is short.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>

#include "platform/linux/blockio/stream_window.h"
#include "platform/transfer/positioned_transfers.h"

namespace linuxplatform {

// Whether the page cache holds the range of the file, at least three quarters of it (the rest is
// read with it): false where the system cannot tell.
bool pageCacheHolds(int fd, std::uint64_t offset, std::uint64_t bytes);

class FdTransfers final : public transfer::PositionedTransfers {
 public:
  // directFd: the same file opened for direct I/O, or -1. writeOut: how buffered writes' write-out
  // follows them; none for a reading ring.
  FdTransfers(int fd, int directFd, std::optional<WriteBehindWindow> writeOut = std::nullopt)
      : fd_(fd), directFd_(directFd), writeOut_(writeOut) {}

  // A read at an aligned offset whose range the page cache does not hold goes direct; any other
  // (the rest of one that came back short off the alignment) the ordinary way.
  transfer::Moved read(std::byte* into, std::size_t bytes, std::uint64_t offset) override;
  // The aligned part of a write at an aligned offset goes direct; the rest, and everything once the
  // file refused a direct write of that shape, the ordinary way.
  transfer::Moved write(const std::byte* data, std::size_t bytes, std::uint64_t offset) override;
  // Buffered: the write-out of what was written starts, and older ranges' is waited for.
  platform::ErrorCode afterWrite(std::uint64_t offset, std::size_t bytes) override;
  [[nodiscard]] platform::ErrorCode cancelledCode() const override;
  [[nodiscard]] platform::ErrorCode noProgressCode() const override;
  // Blocks of whole huge pages lie on them: a direct transfer then pins a few pages instead of
  // hundreds, and the first touch of the buffer costs a few faults instead of thousands.
  [[nodiscard]] std::size_t bufferAlignment(std::size_t bytes) const override;
  void adviseBuffer(std::byte* data, std::size_t bytes) override;

 private:
  int fd_;
  std::atomic<int> directFd_;
  std::mutex writeOutMutex_;
  std::optional<WriteBehindWindow> writeOut_;
  bool writeOutWorks_ = true;
};

}  // namespace linuxplatform
