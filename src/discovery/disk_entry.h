// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>

namespace discovery {

// The figures of one listed volume or physical disk (row i of drive0 and drive1).
struct DiskEntry {
  std::int32_t bytepersector = 0;
  std::int64_t sectors = 0;      // every whole sector: length / bytepersector
  std::int64_t sizeinbytes = 0;  // sectors * bytepersector
  std::int64_t drivesize = 0;    // whole GB, rounded down
  std::int32_t freespace = 0;    // whole GB free; 0 for a disk or when unknown
};

}  // namespace discovery
