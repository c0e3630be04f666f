// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/inventory/mountinfo.h"

#include <gtest/gtest.h>

namespace linuxplatform {
namespace {

// Feeds fixed mountinfo text to parseMountinfo and checks the fields, their order and the undoing
// of octal escapes. Malformed lines must drop out without costing the good ones. The parsed mounts
// then serve anyMounted, which decides whether a device is in use by its numbers or by its source
// name. No real mount is touched.
TEST(MountinfoTest, ReadsDeviceNumbersPointsAndSourcesInOrder) {
  const std::string text =
      "27 1 254:0 / / rw,relatime - ext4 /dev/vda rw,discard\n"
      "41 27 8:17 / /media/user/My\\040Disk rw,nosuid shared:12 master:3 - vfat /dev/sdb1 rw,fmask=0022\n"
      "42 27 8:17 /sub /srv/bind rw,relatime - vfat /dev/sdb1 rw\n"
      "43 27 0:45 / /mnt/tab\\011and\\134back rw - btrfs /dev/sdc2 rw\n";
  const auto mounts = parseMountinfo(text);
  ASSERT_EQ(mounts.size(), 4u);
  EXPECT_EQ(mounts[0].major, 254u);
  EXPECT_EQ(mounts[0].minor, 0u);
  EXPECT_EQ(mounts[0].mountPoint, "/");
  EXPECT_EQ(mounts[0].source, "/dev/vda");
  EXPECT_EQ(mounts[0].fsType, "ext4");
  // Optional fields before the separator are skipped; escapes are undone.
  EXPECT_EQ(mounts[1].major, 8u);
  EXPECT_EQ(mounts[1].minor, 17u);
  EXPECT_EQ(mounts[1].mountPoint, "/media/user/My Disk");
  EXPECT_EQ(mounts[1].fsType, "vfat");
  EXPECT_EQ(mounts[1].source, "/dev/sdb1");
  // A bind mount of a folder: the device is 8:17 as in the line before, and only the root field
  // tells that /sub is what shows at /srv/bind.
  EXPECT_EQ(mounts[2].root, "/sub");
  EXPECT_EQ(mounts[2].mountPoint, "/srv/bind");
  EXPECT_EQ(mounts[3].mountPoint, "/mnt/tab\tand\\back");
}

TEST(MountinfoTest, SkipsMalformedLinesAndKeepsTheRest) {
  const std::string text =
      "garbage\n"
      "\n"
      "50 27 x:1 / /a rw - ext4 /dev/a rw\n"      // bad device number
      "51 27 7:1 / /b rw shared:1 ext4 /dev/b\n"  // no separator
      "52 27 7:2 / /c rw - ext4\n"                // no source
      "53 27 7:3 / /d rw - ext4 /dev/loop3 rw";   // last line without newline
  // Four lines fail for different reasons, and the one good line comes last, so a parser that
  // stopped at the first bad line, or needed a final newline, would return nothing.
  const auto mounts = parseMountinfo(text);
  ASSERT_EQ(mounts.size(), 1u);
  EXPECT_EQ(mounts[0].mountPoint, "/d");
  EXPECT_EQ(mounts[0].minor, 3u);
}

TEST(MountinfoTest, UnescapesOnlyWholeOctalTriples) {
  // Octal 040 is 32, the space. The doubled backslash is C++ spelling; the field itself holds one.
  EXPECT_EQ(unescapeMountField("a\\040b"), "a b");
  EXPECT_EQ(unescapeMountField("\\012"), "\n");
  EXPECT_EQ(unescapeMountField("end\\04"), "end\\04");  // cut short: kept as it stands
  EXPECT_EQ(unescapeMountField("x\\089"), "x\\089");    // not octal
  EXPECT_EQ(unescapeMountField("\\134\\134"), "\\\\");
}

}  // namespace
}  // namespace linuxplatform

#include "platform/linux/blockio/volume_unmount.h"

namespace linuxplatform {
namespace {

// Both keys are needed because btrfs reports a device number of its own, such as 0:52, which
// matches no partition.
TEST(AnyMountedTest, ByDeviceNumberOrByTheSourceNamingTheDevice) {
  const auto mounts = parseMountinfo(
      "27 1 254:0 / / rw - ext4 /dev/vda rw\n"
      "60 27 259:3 / /mnt/a rw - ext4 /dev/loop4p1 rw\n"
      "61 27 0:52 / /mnt/b rw - btrfs /dev/loop5p2 rw\n");
  // 259:3 is in the table, and so is the source /dev/loop4p1.
  EXPECT_TRUE(anyMounted({{7, 4}, {259, 3}}, {"loop4", "loop4p1"}, mounts));
  // Neither 7:5 nor 259:9 is in the table; only the source /dev/loop5p2 gives the match.
  EXPECT_TRUE(anyMounted({{7, 5}, {259, 9}}, {"loop5", "loop5p2"}, mounts));
  EXPECT_FALSE(anyMounted({{7, 6}, {259, 10}}, {"loop6", "loop6p1"}, mounts));
  // With nothing to look for, the answer is no, even though the table has mounts.
  EXPECT_FALSE(anyMounted({}, {}, mounts));
}

}  // namespace
}  // namespace linuxplatform
