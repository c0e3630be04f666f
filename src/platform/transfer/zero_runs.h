// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a write ring leaves unwritten of a new sparse file, whose holes read as zeros.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace transfer {

enum class ZeroSkip {
  None,  // every byte is written
  // A block of zeros of half the block size or more is left out: a block goes a little short of
  // full where the copy's chunks do not divide it, and small pieces (a job's tail) are written.
  WholeBlocks,
  // Whole aligned MiBs of zeros are left out; blocks end on whole MiBs, so none lies across two.
  AlignedMiBs,
};

// A piece of a block to be written: from `at` bytes into it, `bytes` long.
struct Run {
  std::size_t at = 0;
  std::size_t bytes = 0;
  friend bool operator==(const Run&, const Run&) = default;
};

// The runs of the block of `length` bytes at `offset` (of a ring of `block`-byte blocks) that are
// written, in order.
std::vector<Run> runsToWrite(ZeroSkip rule, const std::byte* data, std::uint64_t offset, std::size_t length,
                             std::size_t block);

}  // namespace transfer
