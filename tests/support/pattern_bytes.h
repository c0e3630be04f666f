// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Test data that shows where every byte landed: a seeded pseudo-random fill, so no two sectors, and
// no two seeds, hold the same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace testsupport {

// size bytes of the fill for seed; the same seed gives the same bytes.
inline std::vector<std::uint8_t> patternBytes(std::uint32_t seed, std::uint64_t size) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  std::uint64_t state = 0x9E3779B97F4A7C15ULL * (seed + 1U);
  for (std::size_t i = 0; i < bytes.size(); i += 8) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    for (std::size_t k = 0; k < 8 && i + k < bytes.size(); ++k)
      bytes[i + k] = static_cast<std::uint8_t>(state >> (8 * k));
  }
  return bytes;
}

}  // namespace testsupport
