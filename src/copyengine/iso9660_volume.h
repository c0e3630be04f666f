// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The ISO 9660 primary volume descriptor: how far a disc's file system reaches.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace copyengine {

// The descriptor is the 2048-byte logical sector 16 of the data track.
inline constexpr std::uint64_t kVolumeDescriptorOffset = 16ULL * 2048;
inline constexpr std::size_t kVolumeDescriptorBytes = 2048;

// The bytes the volume spans (its volume space size times its logical block size), when the
// sector is a primary volume descriptor whose figures agree in both byte orders. Nothing for any
// other sector, a short one, or a volume of no blocks.
std::optional<std::uint64_t> iso9660VolumeBytes(std::span<const std::uint8_t> sector);

}  // namespace copyengine
