// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/inventory/udev_database.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using linuxplatform::parseUdevFileSystem;

TEST(UdevDatabase, AFileSystemEntryGivesItsTypeAndItsRawLabel) {
  struct Case {
    const char* entry;
    std::optional<std::string> type;
    std::string label;
  };
  const Case cases[] = {
      {"S:disk/by-label/"
       "DATA\nE:ID_FS_LABEL=DATA\nE:ID_FS_LABEL_ENC=DATA\nE:ID_FS_TYPE=ext4\nE:ID_FS_USAGE=filesystem\n",
       "ext4", "DATA"},
      // The encoded label is the true one: the plain one has its blanks replaced.
      {"E:ID_FS_LABEL=MY_STICK\nE:ID_FS_LABEL_ENC=MY\\x20STICK\nE:ID_FS_TYPE=vfat\nE:ID_FS_USAGE=filesystem", "vfat",
       "MY STICK"},
      {"E:ID_FS_TYPE=ntfs\nE:ID_FS_USAGE=filesystem\n", "ntfs", ""},
      // A broken escape stays as it is written.
      {"E:ID_FS_LABEL_ENC=A\\x2\nE:ID_FS_TYPE=ext2\nE:ID_FS_USAGE=filesystem\n", "ext2", "A\\x2"},
      // Not file systems: swap, a RAID member, a partition table, nothing, a property not of the E: kind.
      {"E:ID_FS_TYPE=swap\nE:ID_FS_USAGE=other\n", std::nullopt, ""},
      {"E:ID_FS_TYPE=linux_raid_member\nE:ID_FS_USAGE=raid\n", std::nullopt, ""},
      {"E:ID_PART_TABLE_TYPE=dos\n", std::nullopt, ""},
      {"", std::nullopt, ""},
      {"S:ID_FS_TYPE=ext4\nS:ID_FS_USAGE=filesystem\n", std::nullopt, ""},
      {"E:ID_FS_USAGE=filesystem\nE:ID_FS_TYPE=\n", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    const auto facts = parseUdevFileSystem(c.entry);
    ASSERT_EQ(facts.has_value(), c.type.has_value()) << c.entry;
    if (!facts) continue;
    EXPECT_EQ(facts->type, *c.type) << c.entry;
    EXPECT_EQ(facts->label, c.label) << c.entry;
  }
}

}  // namespace
