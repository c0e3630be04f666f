// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The size of a transfer ring and the alignments its blocks keep, the same on every platform.
#include <cstddef>

namespace transfer {

// Alignment of the blocks in memory and of their ends: the largest logical sector size of the
// devices we copy, and the page. A transfer past the system's cache takes them as they are.
inline constexpr std::size_t kTransferAlignment = 4096;
// The most a write may take that is built in a block of the write ring itself (a block is handed
// over a little short of full when the next such write does not fit it whole).
inline constexpr std::size_t kSpaceRoom = std::size_t{256} * 1024;
// The unit of zeros a sparse file leaves unwritten where blocks end on it: an aligned MiB.
inline constexpr std::size_t kZeroBlock = std::size_t{1} << 20;

// A ring: blocks of `block` bytes, `depth` of them, moved by `workers` threads at once (each keeps
// one transfer in flight). Its memory is block * depth.
struct StreamShape {
  std::size_t block = 0;
  std::size_t depth = 0;
  std::size_t workers = 1;
};

// Blocks of 4 MiB: a device pays its latency once per transfer, and moves few large transfers
// faster than many small ones. Reads: 5 ahead, 4 in flight. Writes: 5, up to 4 in flight while
// the copy fills the next. Both rings of a copy hold 40 MiB, so a copy's memory, its Verify's
// included, stays within 64 MiB.
inline constexpr StreamShape kReadStream{std::size_t{4} << 20, 5, 4};
inline constexpr StreamShape kWriteStream{std::size_t{4} << 20, 5, 4};

}  // namespace transfer
