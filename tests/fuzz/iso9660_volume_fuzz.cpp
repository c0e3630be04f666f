// SPDX-License-Identifier: GPL-3.0-or-later
// Sector 16 of whatever disc is in the drive.
#include <cstddef>
#include <cstdint>
#include <span>

#include "copyengine/iso9660_volume.h"
#include "fuzz/fuzz_check.h"

// Feeds arbitrary bytes to the volume size parser: a size it returns needs a whole descriptor, is
// a non-zero multiple of 512 and fits 32-bit counts of 2048-byte blocks.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto bytes = copyengine::iso9660VolumeBytes(std::span(data, size));
  if (bytes) {
    FUZZ_CHECK(size >= copyengine::kVolumeDescriptorBytes);
    FUZZ_CHECK(*bytes > 0 && *bytes <= std::uint64_t{0xFFFFFFFF} * 2048);
    FUZZ_CHECK(*bytes % 512 == 0);
  }
  return 0;
}
