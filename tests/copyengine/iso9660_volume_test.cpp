// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the volume's extent from sector 16 of a disc.
#include "copyengine/iso9660_volume.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/iso9660_descriptor.h"

namespace {

using copyengine::iso9660VolumeBytes;
using testsupport::iso9660Descriptor;

TEST(Iso9660VolumeTest, VolumeBytesAreBlocksTimesBlockSize) {
  // The helper's blocks are 2048 bytes unless a second argument says otherwise, hence 333 * 2048 =
  // 681984 here.
  EXPECT_EQ(iso9660VolumeBytes(iso9660Descriptor(333)), 333u * 2048);
  EXPECT_EQ(iso9660VolumeBytes(iso9660Descriptor(1000, 512)), 1000u * 512);
  // Every bit of both orders counts, up to the largest count the field holds.
  EXPECT_EQ(iso9660VolumeBytes(iso9660Descriptor(0x12345678)), std::uint64_t{0x12345678} * 2048);
  // This product needs 43 bits, so a multiplication done in 32 bits would be caught.
  EXPECT_EQ(iso9660VolumeBytes(iso9660Descriptor(0xFFFFFFFF)), std::uint64_t{0xFFFFFFFF} * 2048);
}

TEST(Iso9660VolumeTest, AnythingButAConsistentPrimaryDescriptorGivesNothing) {
  // Each row overwrites one byte of a descriptor that is otherwise accepted. For instance 333 is
  // 0x14D, so byte 87, the last of the big-endian count, turns from 0x4D to 0x7F while the
  // little-endian copy still says 333.
  const struct {
    const char* what;
    std::size_t offset;
    std::uint8_t value;
  } damaged[] = {
      {"boot record", 0, 0},
      {"supplementary descriptor", 0, 2},
      {"set terminator", 0, 255},
      {"other identifier", 3, '1'},
      {"version 2", 6, 2},
      {"size orders disagree", 87, 0x7F},
      {"block orders disagree", 131, 0x01},
  };
  for (const auto& d : damaged) {
    SCOPED_TRACE(d.what);
    std::vector<std::uint8_t> sector = iso9660Descriptor(333);
    sector[d.offset] = d.value;
    EXPECT_EQ(iso9660VolumeBytes(sector), std::nullopt);
  }
  EXPECT_EQ(iso9660VolumeBytes(iso9660Descriptor(0)), std::nullopt);
  // 1536 is a multiple of 512 but no power of two, and 4096 is larger than the 2048-byte sector.
  for (const std::uint32_t blockSize : {0u, 256u, 1536u, 4096u}) {
    SCOPED_TRACE(blockSize);
    EXPECT_EQ(iso9660VolumeBytes(iso9660Descriptor(333, blockSize)), std::nullopt);
  }
  const std::vector<std::uint8_t> whole = iso9660Descriptor(333);
  // One byte short of a sector is refused even though the fields that are read lie well before the
  // cut.
  EXPECT_EQ(iso9660VolumeBytes(std::span(whole).first(2047)), std::nullopt);
  EXPECT_EQ(iso9660VolumeBytes(std::vector<std::uint8_t>(2048, 0)), std::nullopt);
}

}  // namespace
