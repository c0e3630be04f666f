// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A descriptor's transfer rings: front-to-back transfers that overlap with the copy, several large
// aligned blocks in flight at once on threads of their own (see platform/transfer), through direct
// I/O where the file takes it; what does not fit that (a file's unaligned end) goes through the
// ordinary descriptor.
#include <cstdint>

#include "platform/linux/blockio/fd_transfers.h"
#include "platform/linux/blockio/stream_window.h"
#include "platform/transfer/read_ahead_ring.h"
#include "platform/transfer/ring_shape.h"
#include "platform/transfer/write_behind_ring.h"

namespace linuxplatform {

using transfer::kReadStream;
using transfer::kSpaceRoom;
using transfer::kTransferAlignment;
using transfer::kWriteStream;
using transfer::StreamShape;

// Reads the file from `from` to `end`: a block the page cache holds whole through fd, any other
// through directFd (the same file opened for direct I/O, or -1), so a cold source costs no copy
// into the cache and a warm one is not read again from the device. Blocks are asked whole; the
// data ends where a read comes back short.
class ReadAheadStream final : public transfer::ReadAheadRing {
 public:
  ReadAheadStream(int fd, int directFd, std::uint64_t from, std::uint64_t end, StreamShape shape);
};

// Writes what the copy puts from `from` on. directFd: a descriptor of the same file opened for
// direct I/O, or -1; fd takes what is not aligned, and every block when there is no directFd (then
// one worker writes, and writeOut starts and waits for the write-out of what was written).
// skipZeroBlocks: a block of zeros (of half the block size or more) is not written (a new file's
// sparse image: the hole reads as zeros; its owner sets the file's length at the end).
class WriteBehindStream final : public transfer::WriteBehindRing {
 public:
  WriteBehindStream(int fd, int directFd, std::uint64_t from, StreamShape shape, WriteBehindWindow writeOut,
                    bool skipZeroBlocks = false);
};

}  // namespace linuxplatform
