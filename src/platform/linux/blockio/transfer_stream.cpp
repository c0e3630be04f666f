// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/blockio/transfer_stream.h"

#include <memory>

namespace linuxplatform {

namespace {

// Buffered writes land in the page cache: more writers there only contend.
StreamShape writers(int directFd, StreamShape shape) {
  // The shape came by value, so cutting its workers here leaves the caller's own untouched.
  if (directFd < 0) shape.workers = 1;
  return shape;
}

}  // namespace

// The ring owns the FdTransfers, but both descriptors remain the handle's, which ends the stream
// before closing them.
ReadAheadStream::ReadAheadStream(int fd, int directFd, std::uint64_t from, std::uint64_t end, StreamShape shape)
    : ReadAheadRing(std::make_unique<FdTransfers>(fd, directFd), from, end, transfer::ReadEnd::ShortRead, shape) {}

// One worker also suits writeOut: a WriteBehindWindow starts afresh at any offset that does not
// follow the last.
WriteBehindStream::WriteBehindStream(int fd, int directFd, std::uint64_t from, StreamShape shape,
                                     WriteBehindWindow writeOut, bool skipZeroBlocks)
    : WriteBehindRing(std::make_unique<FdTransfers>(fd, directFd, writeOut), from,
                      skipZeroBlocks ? transfer::ZeroSkip::WholeBlocks : transfer::ZeroSkip::None,
                      writers(directFd, shape)) {}

}  // namespace linuxplatform
