// SPDX-License-Identifier: GPL-3.0-or-later
#include "copyengine/iso9660_volume.h"

#include <algorithm>
#include <array>

namespace copyengine {

namespace {

constexpr std::uint8_t kPrimaryType = 1;
constexpr std::uint8_t kVersion = 1;
constexpr std::array<std::uint8_t, 5> kStandardIdentifier = {'C', 'D', '0', '0', '1'};
constexpr std::size_t kVolumeSpaceSize = 80;    // 32 bits little-endian, then the same big-endian
constexpr std::size_t kLogicalBlockSize = 128;  // 16 bits little-endian, then the same big-endian

std::uint32_t littleEndian(std::span<const std::uint8_t> bytes) {
  std::uint32_t value = 0;
  for (std::size_t i = bytes.size(); i > 0; --i) value = (value << 8) | bytes[i - 1];
  return value;
}

std::uint32_t bigEndian(std::span<const std::uint8_t> bytes) {
  std::uint32_t value = 0;
  for (const std::uint8_t byte : bytes) value = (value << 8) | byte;
  return value;
}

// A both-endian field of `width` bytes per order, or nothing when the two orders disagree: a
// sector that merely looks like a descriptor rarely repeats its figures byte-reversed.
std::optional<std::uint32_t> bothEndian(std::span<const std::uint8_t> sector, std::size_t offset, std::size_t width) {
  const std::uint32_t little = littleEndian(sector.subspan(offset, width));
  if (little != bigEndian(sector.subspan(offset + width, width))) return std::nullopt;
  return little;
}

}  // namespace

std::optional<std::uint64_t> iso9660VolumeBytes(std::span<const std::uint8_t> sector) {
  if (sector.size() < kVolumeDescriptorBytes) return std::nullopt;
  if (sector[0] != kPrimaryType || sector[6] != kVersion) return std::nullopt;
  if (!std::equal(kStandardIdentifier.begin(), kStandardIdentifier.end(), sector.begin() + 1)) return std::nullopt;
  const std::optional<std::uint32_t> blocks = bothEndian(sector, kVolumeSpaceSize, 4);
  const std::optional<std::uint32_t> blockSize = bothEndian(sector, kLogicalBlockSize, 2);
  if (!blocks || !blockSize || *blocks == 0) return std::nullopt;
  // A logical block is 512, 1024 or 2048 bytes: a power of two no larger than the sector.
  if (*blockSize != 512 && *blockSize != 1024 && *blockSize != 2048) return std::nullopt;
  return std::uint64_t{*blocks} * *blockSize;
}

}  // namespace copyengine
