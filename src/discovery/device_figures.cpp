// SPDX-License-Identifier: GPL-3.0-or-later
#include "discovery/device_figures.h"

#include <limits>

namespace discovery {

// Turns a probed sector size and byte length into the numbers and row texts of the device lists.
// Both figure builders divide by the sector size without testing it, so this range check has to
// pass first; probeDevice runs it before handing out a measurement. It turns away 0 and everything
// from 99999 up.
bool isListableSectorSize(std::uint32_t bytepersector) { return bytepersector > 0 && bytepersector < 99999; }

DiskEntry diskFigures(std::uint32_t bytepersector, std::uint64_t length, std::int32_t freespace) {
  DiskEntry entry;
  // Integer division drops a partial last sector, and sizeinbytes is multiplied back from the
  // whole count: 1,000,000 bytes at 4096 give 244 sectors and 999,424 bytes.
  const std::uint64_t sectors = length / bytepersector;
  entry.bytepersector = static_cast<std::int32_t>(bytepersector);
  entry.sectors = static_cast<std::int64_t>(sectors);
  entry.sizeinbytes = static_cast<std::int64_t>(sectors * bytepersector);
  entry.drivesize = static_cast<std::int64_t>(length / kGigabyte);
  entry.freespace = freespace;
  return entry;
}

DiscEntry discFigures(std::uint32_t bytepersector, std::uint64_t length) {
  DiscEntry entry;
  const std::uint64_t sectors = length / bytepersector;
  entry.bytepersector = static_cast<std::int32_t>(bytepersector);
  entry.sectors = static_cast<std::int64_t>(sectors);
  entry.sizeinbytes = static_cast<std::int64_t>(sectors * bytepersector);
  entry.drivesize = std::to_string(length / kGigabyte);
  return entry;
}

std::int32_t freeGigabytes(std::uint64_t freeBytes) {
  const std::uint64_t gigabytes = freeBytes / kGigabyte;
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
  // Capped before the narrowing cast, so a huge count becomes 2147483647 instead of wrapping.
  return static_cast<std::int32_t>(gigabytes < kMax ? gigabytes : kMax);
}

std::string volumeRoot(char letter) { return std::string(1, letter) + ":\\"; }

std::string volumeRowText(char letter, const std::string& label) { return std::string(1, letter) + ":  " + label; }

std::string diskRowText(int number, std::int64_t drivesize) {
  return "PhysicalDrive" + std::to_string(number) + "   " + std::to_string(drivesize) + " GB";
}

std::string discRowText(int number, const std::string& drivesize) {
  return "CdRom" + std::to_string(number) + "   " + drivesize + " GB";
}

}  // namespace discovery
