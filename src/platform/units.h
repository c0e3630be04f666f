// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Units every part of the program counts in.
#include <cstdint>

namespace platform {

// The gigabyte of every "GB" the window shows: 2^30 bytes.
inline constexpr std::uint64_t kGigabyte = std::uint64_t{1} << 30;

}  // namespace platform
