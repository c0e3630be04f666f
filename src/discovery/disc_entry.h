// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <string>

namespace discovery {

// The figures of one listed optical drive and its disc (row i of drive2).
struct DiscEntry {
  std::int32_t bytepersector = 0;
  std::int64_t sectors = 0;
  std::int64_t sizeinbytes = 0;
  std::string drivesize;  // whole GB, as text
};

}  // namespace discovery
