// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An ISO 9660 primary volume descriptor as mastering tools write it, for discs in tests.
#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

namespace testsupport {

inline void putBothEndian(std::vector<std::uint8_t>& sector, std::size_t offset, std::uint32_t value,
                          std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) {
    sector[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    sector[offset + 2 * width - 1 - i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

// Sector 16 of a disc whose volume spans `blocks` logical blocks of `blockSize` bytes.
inline std::vector<std::uint8_t> iso9660Descriptor(std::uint32_t blocks, std::uint32_t blockSize = 2048) {
  std::vector<std::uint8_t> sector(2048, 0);
  constexpr std::string_view kHead(
      "\x01"
      "CD001"
      "\x01",
      7);
  std::copy(kHead.begin(), kHead.end(), sector.begin());
  putBothEndian(sector, 80, blocks, 4);
  putBothEndian(sector, 128, blockSize, 2);
  return sector;
}

}  // namespace testsupport
