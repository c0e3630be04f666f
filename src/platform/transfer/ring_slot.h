// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One block of a transfer ring.
#include <cstddef>
#include <cstdint>

#include "platform/os_result.h"
#include "platform/transfer/aligned_block.h"

namespace transfer {

struct RingSlot {
  RingSlot(std::size_t bytes, std::size_t alignment) : buffer(bytes, alignment) {}
  AlignedBlock buffer;
  std::uint64_t offset = 0;
  std::uint64_t index = 0;   // which block of the stream it holds
  std::size_t capacity = 0;  // bytes it is to hold: at most a block
  std::size_t length = 0;    // bytes it holds
  platform::ErrorCode error = platform::kSuccess;
  bool ready = false;    // handed over to the other side
  bool writing = false;  // a write ring's worker has it in flight
};

}  // namespace transfer
