// SPDX-License-Identifier: GPL-3.0-or-later
// The progress bar's range for totals of any size: as they are while they fit, scaled beyond, and
// always ending at the maximum.
#include "platform/bar_scale.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

TEST(BarScale, FitsEveryTotalAndEndsAtItsMaximum) {
  const struct {
    std::int64_t total;
    int max;
  } cases[] = {{0, 0},
               {200, 200},
               {std::numeric_limits<int>::max(), std::numeric_limits<int>::max()},
               {std::int64_t{1} << 31, 1 << 30},
               {(std::int64_t{1} << 32) + 7, (1 << 30) + 1},
               {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<int>::max()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.total);
    const platform::BarScale scale(c.total);
    EXPECT_EQ(scale.max(), c.max);
    EXPECT_EQ(scale.position(c.total), scale.max());
    EXPECT_EQ(scale.position(0), 0);
    EXPECT_LE(scale.position(c.total / 2), scale.max());
    EXPECT_LE(scale.position(c.total - 1), scale.position(c.total));
  }
  // Within the range every sector shows: the bar reads the sector counts themselves.
  EXPECT_EQ(platform::BarScale(200).position(161), 161);
}

}  // namespace
