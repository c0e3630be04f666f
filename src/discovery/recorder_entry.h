// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <string>

namespace discovery {

// One recorder of drive3 with the figures of its medium, taken when the list was built.
struct RecorderEntry {
  std::string uniqueid;
  std::int64_t sectors = 0;
  std::int64_t freesectors = 0;
  std::int64_t freebytes = 0;
  std::int64_t freegiga = 0;
};

}  // namespace discovery
