// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether a block holds only zeros: a sparse image leaves such blocks unwritten.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace platform {

inline bool allZero(const void* data, std::size_t bytes) {
  const auto* at = static_cast<const std::uint8_t*>(data);
  // The first byte is zero and every byte equals the one after it: one pass, in the library's
  // vectorised compare.
  return bytes == 0 || (at[0] == 0 && std::memcmp(at, at + 1, bytes - 1) == 0);
}

}  // namespace platform
