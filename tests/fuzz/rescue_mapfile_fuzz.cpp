// SPDX-License-Identifier: GPL-3.0-or-later
// Whatever a map file beside an image holds: a map that keeps its invariants, or a refusal that
// says why; a map that was read writes back to the same map.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "copyengine/rescue_mapfile.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const copyengine::ParsedMapfile parsed = copyengine::parseMapfile(text);
  if (!parsed.map) {
    FUZZ_CHECK(!parsed.refusal.empty());
    return 0;
  }
  std::uint64_t expected = 0;
  for (const copyengine::RescueArea& area : parsed.map->areas()) {
    FUZZ_CHECK(area.size > 0);
    FUZZ_CHECK(area.pos == expected);
    expected = area.end();
  }
  for (std::size_t i = 1; i < parsed.map->areas().size(); ++i) {
    FUZZ_CHECK(parsed.map->areas()[i].status != parsed.map->areas()[i - 1].status);
  }
  const copyengine::ParsedMapfile again = copyengine::parseMapfile(copyengine::mapfileText(*parsed.map));
  FUZZ_CHECK(again.map && *again.map == *parsed.map);
  return 0;
}
