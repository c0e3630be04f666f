// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/blockio/fd_transfers.h"

#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/blockio/write_out.h"
#include "platform/transfer/ring_shape.h"

namespace linuxplatform {

namespace {

// cachestat(2): how much of a range of a file the page cache holds, without reading it.
constexpr long kCacheStat = 451;

constexpr std::size_t kHugePage = std::size_t{2} << 20;

bool hugeBlock(std::size_t bytes) { return bytes >= kHugePage && bytes % kHugePage == 0; }

}  // namespace

bool pageCacheHolds(int fd, std::uint64_t offset, std::uint64_t bytes) {
  struct {
    std::uint64_t offset, length;
  } range{offset, bytes};
  struct {
    std::uint64_t cache, dirty, writeback, evicted, recentlyEvicted;
  } pages{};
  // An older system has no such call: it cannot tell.
  if (::syscall(kCacheStat, fd, &range, &pages, 0) != 0) return false;
  const auto pageBytes = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  return pages.cache * pageBytes * 4 >= bytes * 3;
}

transfer::Moved FdTransfers::read(std::byte* into, std::size_t bytes, std::uint64_t offset) {
  const int directFd = directFd_.load(std::memory_order_relaxed);
  const bool direct =
      directFd >= 0 && offset % transfer::kTransferAlignment == 0 && !pageCacheHolds(fd_, offset, bytes);
  for (;;) {
    const ssize_t n = ::pread(direct ? directFd : fd_, into, bytes, static_cast<off_t>(offset));
    if (n >= 0) return {static_cast<std::size_t>(n), platform::kSuccess};
    if (errno != EINTR) return {0, static_cast<platform::ErrorCode>(errno)};
  }
}

transfer::Moved FdTransfers::write(const std::byte* data, std::size_t bytes, std::uint64_t offset) {
  for (;;) {
    const int directFd = directFd_.load(std::memory_order_relaxed);
    const std::size_t aligned = bytes / transfer::kTransferAlignment * transfer::kTransferAlignment;
    const bool direct = directFd >= 0 && offset % transfer::kTransferAlignment == 0 && aligned > 0;
    const ssize_t n = ::pwrite(direct ? directFd : fd_, data, direct ? aligned : bytes, static_cast<off_t>(offset));
    if (n >= 0) return {static_cast<std::size_t>(n), platform::kSuccess};
    if (errno == EINTR) continue;
    // This file or device takes no direct transfer of this shape: the ordinary way from here.
    if (direct && errno == EINVAL) {
      directFd_.store(-1, std::memory_order_relaxed);
      continue;
    }
    return {0, static_cast<platform::ErrorCode>(errno)};
  }
}

platform::ErrorCode FdTransfers::afterWrite(std::uint64_t offset, std::size_t bytes) {
  if (!writeOut_ || directFd_.load(std::memory_order_relaxed) >= 0) return platform::kSuccess;
  const std::lock_guard lock(writeOutMutex_);
  if (!writeOutWorks_) return platform::kSuccess;
  const WriteOutResult result = writeOutStep(fd_, writeOut_->afterWrite(offset, bytes));
  writeOutWorks_ = result.works;
  return result.error;
}

platform::ErrorCode FdTransfers::cancelledCode() const { return ECANCELED; }

// A write that moves nothing: nothing more fits.
platform::ErrorCode FdTransfers::noProgressCode() const { return ENOSPC; }

std::size_t FdTransfers::bufferAlignment(std::size_t bytes) const {
  return hugeBlock(bytes) ? kHugePage : transfer::kTransferAlignment;
}

void FdTransfers::adviseBuffer(std::byte* data, std::size_t bytes) {
  if (hugeBlock(bytes)) ::madvise(data, bytes, MADV_HUGEPAGE);  // only a hint: small pages work the same
}

}  // namespace linuxplatform
