// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The figures and row texts of the device lists, worked out from what a probe measured.
#include <cstdint>
#include <string>

#include "discovery/disc_entry.h"
#include "discovery/disk_entry.h"
#include "platform/device_names.h"
#include "platform/units.h"

namespace discovery {

using platform::kDevicePrefix;
using platform::kGigabyte;

// A sector size the lists accept: one sector must fit a sane buffer and the count must not
// divide by zero.
[[nodiscard]] bool isListableSectorSize(std::uint32_t bytepersector);

// A volume or disk: every whole sector counts (the last one holds a backup header).
// bytepersector must be listable.
[[nodiscard]] DiskEntry diskFigures(std::uint32_t bytepersector, std::uint64_t length, std::int32_t freespace);
// An optical disc: every whole sector. bytepersector must be listable.
[[nodiscard]] DiscEntry discFigures(std::uint32_t bytepersector, std::uint64_t length);
// Free bytes as whole GB, rounded down, kept in 32 bits.
[[nodiscard]] std::int32_t freeGigabytes(std::uint64_t freeBytes);

// "\\.\C:", "\\.\PhysicalDrive0", "\\.\CdRom0".
using platform::cdromName;
using platform::physicalDriveName;
using platform::volumeDeviceName;
// The root whose free space a volume row reports: the row's first character and ":\".
[[nodiscard]] std::string volumeRoot(char letter);

// Row texts: "C:  System", "PhysicalDrive0   465 GB", "CdRom0   4 GB".
[[nodiscard]] std::string volumeRowText(char letter, const std::string& label);
[[nodiscard]] std::string diskRowText(int number, std::int64_t drivesize);
[[nodiscard]] std::string discRowText(int number, const std::string& drivesize);

}  // namespace discovery
