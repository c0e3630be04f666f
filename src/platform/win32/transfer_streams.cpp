// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/transfer_streams.h"

#include <memory>

#include "platform/win32/handle_transfers.h"

namespace win32 {

// Binds the transfer rings to a Windows handle: each constructor gives its ring a HandleTransfers
// of its own, made from the calls and the handle, and turns a bool into the ring's mode.
ReadAheadStream::ReadAheadStream(KernelCalls& calls, HANDLE handle, std::uint64_t from, std::uint64_t end, bool file,
                                 StreamShape shape)
    : ReadAheadRing(std::make_unique<HandleTransfers>(calls, handle), from, end,
                    file ? transfer::ReadEnd::AlignedUp : transfer::ReadEnd::Exact, shape) {}

// With skipZeroBlocks false the mode is None, so zeros are written like other data.
WriteBehindStream::WriteBehindStream(KernelCalls& calls, HANDLE handle, std::uint64_t from, bool skipZeroBlocks,
                                     StreamShape shape)
    : WriteBehindRing(std::make_unique<HandleTransfers>(calls, handle), from,
                      skipZeroBlocks ? transfer::ZeroSkip::AlignedMiBs : transfer::ZeroSkip::None, shape) {}

}  // namespace win32
