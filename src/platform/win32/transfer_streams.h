// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A handle's transfer rings: front-to-back transfers that overlap with the copy, several large
// aligned blocks in flight at once on threads of their own (see platform/transfer). Every transfer
// is positioned, so the threads share no file pointer. The blocks' lengths stay whole sectors where
// the copy's chunks are: a device opened past the system's cache takes them as they are.
#include <cstdint>

#include "platform/transfer/read_ahead_ring.h"
#include "platform/transfer/ring_shape.h"
#include "platform/transfer/write_behind_ring.h"
#include "platform/win32/kernel_calls.h"

namespace win32 {

inline constexpr std::size_t kStreamAlignment = transfer::kTransferAlignment;
inline constexpr std::size_t kStreamSpaceRoom = transfer::kSpaceRoom;
using transfer::kReadStream;
using transfer::kWriteStream;
using transfer::kZeroBlock;
using transfer::StreamShape;

// Reads the handle from `from` to `end`. On a file (file true) a block's read is rounded up to the
// alignment, which a file past the system's cache needs and which comes back short at its end; a
// device's last read stops at its end, as a read past it fails. Its end cancels the reads still in
// flight.
class ReadAheadStream final : public transfer::ReadAheadRing {
 public:
  ReadAheadStream(KernelCalls& calls, HANDLE handle, std::uint64_t from, std::uint64_t end, bool file,
                  StreamShape shape);
};

// Writes what the copy puts from `from` on. Where zero blocks are skipped (a sparse file), a whole
// aligned MiB of zeros is left out of the writes; what is put then must not be built in the ring
// (space), whose blocks would not end on whole MiBs.
class WriteBehindStream final : public transfer::WriteBehindRing {
 public:
  WriteBehindStream(KernelCalls& calls, HANDLE handle, std::uint64_t from, bool skipZeroBlocks, StreamShape shape);
};

}  // namespace win32
