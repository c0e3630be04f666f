// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/inventory/sysfs_attributes.h"

#include <gtest/gtest.h>

namespace linuxplatform {
namespace {

// Checks that raw sysfs attribute text, trailing newline included, becomes device numbers,
// unsigned values, flags and trimmed strings, and that malformed text yields no value instead of a
// partial one.
TEST(SysfsAttributesTest, ParsesDevNumbers) {
  const auto dev = parseDevNumber("259:3\n");
  ASSERT_TRUE(dev);
  EXPECT_EQ(dev->major, 259u);
  EXPECT_EQ(dev->minor, 3u);
  EXPECT_FALSE(parseDevNumber(""));
  EXPECT_FALSE(parseDevNumber("8\n"));
  EXPECT_FALSE(parseDevNumber("8:x\n"));
  EXPECT_FALSE(parseDevNumber(":1\n"));
}

TEST(SysfsAttributesTest, ParsesNumbersAndFlags) {
  EXPECT_EQ(parseUnsignedAttribute("131072\n"), 131072u);
  EXPECT_EQ(parseUnsignedAttribute("18446744073709551615\n"), UINT64_MAX);
  // One above UINT64_MAX: overflow has to give no value, not wrap round to 0.
  EXPECT_FALSE(parseUnsignedAttribute("18446744073709551616\n"));
  EXPECT_FALSE(parseUnsignedAttribute("-1\n"));
  EXPECT_FALSE(parseUnsignedAttribute("\n"));
  EXPECT_TRUE(parseFlag("1\n"));
  EXPECT_FALSE(parseFlag("0\n"));
  EXPECT_FALSE(parseFlag(""));
  // Trimming works on the end of the text; the blank inside the path has to stay.
  EXPECT_EQ(trimAttribute("/tmp/a b.img \n"), "/tmp/a b.img");
}

}  // namespace
}  // namespace linuxplatform
