// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/inventory/configured_mounts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The sample mixes what the parser must cope with: a commented-out entry, a blank line, leading
// spaces, tabs between fields, and swap entries whose mount point is "none" or "swap".
TEST(ConfiguredMounts, FstabGivesEveryMountPointButSwapAndComments) {
  const std::string fstab =
      "# /etc/fstab: static file system information.\n"
      "UUID=1234-abcd  /               ext4  errors=remount-ro 0 1\n"
      "\n"
      "/dev/sda1       /boot/efi/      vfat  umask=0077        0 1\n"
      "  LABEL=data    /srv/my\\040data xfs   defaults          0 2\n"
      "/dev/sda3       none            swap  sw                0 0\n"
      "/swapfile       swap            swap  defaults          0 0\n"
      "#/dev/sdb1      /mnt/old        ext4  defaults          0 2\n"
      "tmpfs\t/tmp\ttmpfs\tdefaults\t0\t0\n";
  // Results keep the file's order. "/boot/efi/" loses its trailing slash while "/" stays whole,
  // and the escape \040 becomes a space, giving "/srv/my data".
  EXPECT_EQ(linuxplatform::fstabMountPoints(fstab),
            (std::vector<std::string>{"/", "/boot/efi", "/srv/my data", "/tmp"}));
  EXPECT_TRUE(linuxplatform::fstabMountPoints("").empty());
}

TEST(ConfiguredMounts, AMountUnitGivesItsWhere) {
  EXPECT_EQ(linuxplatform::mountUnitWhere("[Unit]\nDescription=EFI\n\n[Mount]\nWhat=/dev/disk/by-uuid/12\n"
                                          "Where=/boot/efi\nType=vfat\n"),
            "/boot/efi");
  // A missing Where= and an empty one both give an empty string, so a caller cannot tell them
  // apart.
  EXPECT_EQ(linuxplatform::mountUnitWhere("[Mount]\nWhat=tmpfs\nType=tmpfs\n"), "");
  EXPECT_EQ(linuxplatform::mountUnitWhere("[Mount]\nWhere=\n"), "");
}

}  // namespace
