// SPDX-License-Identifier: GPL-3.0-or-later
#include "discovery/device_figures.h"

#include <gtest/gtest.h>

namespace {

// Checks the arithmetic that turns a device's sector size and byte length into list figures, and
// the row texts and device names shown or opened with them. The functions are called directly,
// with no form and no fake machine, so a failure here lies in the calculation and not in a scan.
// The form tests of the two lists expect figures worked out the same way in their captions.
TEST(DiskFigures, CountEveryWholeSector) {
  const struct {
    std::uint32_t bytepersector;
    std::uint64_t length;
    std::int64_t sectors;
    std::int64_t sizeinbytes;
    std::int64_t drivesize;
  } cases[] = {
      {512, 500107862016, 976773168, 500107862016, 465},
      {4096, 1000204886016, 244190646, 1000204886016, 931},
      {512, 104857600, 204800, 104857600, 0},
      {512, 1000, 1, 512, 0},                     // a partial last sector is no sector
      {512, 1073741823, 2097151, 1073741312, 0},  // one byte short of a GB
      {2048, 1073741824, 524288, 1073741824, 1},
  };
  for (const auto& c : cases) {
    // The sector count is the length divided by the sector size, rounded down, and the byte size
    // is rebuilt from that count: 1000 bytes at 512 give 1 sector and 512 bytes. Gigabytes are
    // units of 1073741824, also rounded down.
    const discovery::DiskEntry e = discovery::diskFigures(c.bytepersector, c.length, 7);
    EXPECT_EQ(e.bytepersector, static_cast<std::int32_t>(c.bytepersector)) << c.length;
    EXPECT_EQ(e.sectors, c.sectors) << c.length;
    EXPECT_EQ(e.sizeinbytes, c.sizeinbytes) << c.length;
    EXPECT_EQ(e.drivesize, c.drivesize) << c.length;
    EXPECT_EQ(e.freespace, 7);
  }
}

TEST(DiscFigures, CountEveryWholeSectorAndKeepTheSizeAsText) {
  const discovery::DiscEntry dvd = discovery::discFigures(2048, 4700372992);
  EXPECT_EQ(dvd.sectors, 2295104);
  EXPECT_EQ(dvd.sizeinbytes, 4700372992);
  EXPECT_EQ(dvd.drivesize, "4");
  EXPECT_EQ(discovery::discFigures(2048, 734003200).drivesize, "0");
}

TEST(SectorSize, OnlySizesThatDivideAndFitABufferAreListable) {
  EXPECT_FALSE(discovery::isListableSectorSize(0));
  EXPECT_FALSE(discovery::isListableSectorSize(99999));
  // Read as a signed 32-bit number this is -1, which would slip under an upper limit.
  EXPECT_FALSE(discovery::isListableSectorSize(4294967295u));
  EXPECT_TRUE(discovery::isListableSectorSize(1));
  EXPECT_TRUE(discovery::isListableSectorSize(99998));
}

TEST(FreeGigabytes, RoundDownAndSaturateAt32Bits) {
  EXPECT_EQ(discovery::freeGigabytes(0), 0);
  EXPECT_EQ(discovery::freeGigabytes(1073741823), 0);
  EXPECT_EQ(discovery::freeGigabytes(5ull * 1073741824 + 5), 5);
  // UINT64_MAX holds 17179869183 whole gigabytes, too many for a signed 32-bit figure, so the
  // result stops at that type's maximum.
  EXPECT_EQ(discovery::freeGigabytes(UINT64_MAX), 2147483647);
}

TEST(RowTexts, NamesAndRowsOfTheLists) {
  EXPECT_EQ(discovery::volumeRowText('C', "System"), "C:  System");
  EXPECT_EQ(discovery::volumeRowText('E', ""), "E:  ");
  EXPECT_EQ(discovery::diskRowText(0, 465), "PhysicalDrive0   465 GB");
  EXPECT_EQ(discovery::discRowText(1, "4"), "CdRom1   4 GB");
  EXPECT_EQ(discovery::volumeDeviceName('C'), "\\\\.\\C:");
  EXPECT_EQ(discovery::physicalDriveName(9), "\\\\.\\PhysicalDrive9");
  EXPECT_EQ(discovery::cdromName(0), "\\\\.\\CdRom0");
  EXPECT_EQ(discovery::volumeRoot('D'), "D:\\");
}

}  // namespace
