// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Little-endian fields of the formats' headers.
#include <cstdint>

namespace codec {

// Builds unsigned integers from bytes stored lowest first, so neither the machine's byte order nor
// the pointer's alignment matters. The caller must make sure that the bytes are there.
inline std::uint16_t little16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8U); }
inline std::uint32_t little32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(little16(p)) | static_cast<std::uint32_t>(little16(p + 2)) << 16U;
}
inline std::uint64_t little64(const std::uint8_t* p) {
  return static_cast<std::uint64_t>(little32(p)) | static_cast<std::uint64_t>(little32(p + 4)) << 32U;
}
// Up to eight bytes.
inline std::uint64_t littleN(const std::uint8_t* p, unsigned bytes) {
  std::uint64_t value = 0;
  // Starts from the highest byte: 01 02 gives 0x02, then 0x0201. A count of 0 gives 0.
  for (unsigned i = bytes; i > 0; --i) value = value << 8U | p[i - 1];
  return value;
}

}  // namespace codec
