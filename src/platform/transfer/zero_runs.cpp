// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/transfer/zero_runs.h"

#include <algorithm>

#include "platform/transfer/ring_shape.h"
#include "platform/zero_block.h"

namespace transfer {

// Picks the parts of one block that get written: the whole block, nothing, or the stretches
// between skipped zeros. Positions in a run count from the block's start, so the caller adds the
// block's offset. An empty result means nothing is written.
std::vector<Run> runsToWrite(ZeroSkip rule, const std::byte* data, std::uint64_t offset, std::size_t length,
                             std::size_t block) {
  std::vector<Run> runs;
  switch (rule) {
    case ZeroSkip::None:
      break;
    case ZeroSkip::WholeBlocks:
      // With a block of 8 bytes, 4 zero bytes are left out but 3 are written.
      if (length * 2 >= block && platform::allZero(data, length)) return runs;
      break;
    case ZeroSkip::AlignedMiBs: {
      // Runs of data between whole aligned MiBs of zeros.
      std::size_t runStart = 0;
      std::size_t at = 0;
      while (at < length) {
        // Each piece stops at the next multiple of kZeroBlock in the file: from 100 past one, the
        // first piece is kZeroBlock - 100 bytes and is kept even if zero.
        const std::size_t piece =
            std::min(length - at, kZeroBlock - static_cast<std::size_t>((offset + at) % kZeroBlock));
        if (piece == kZeroBlock && platform::allZero(data + at, piece)) {
          if (at > runStart) runs.push_back({runStart, at - runStart});
          runStart = at + piece;
        }
        at += piece;
      }
      if (at > runStart) runs.push_back({runStart, at - runStart});
      return runs;
    }
  }
  if (length > 0) runs.push_back({0, length});
  return runs;
}

}  // namespace transfer
