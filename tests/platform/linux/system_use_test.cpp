// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/inventory/system_use.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/device_io.h"
#include "support/loop_device.h"

namespace {

using linuxplatform::BlockTree;
using linuxplatform::MountEntry;

// A machine with the disk sda (sda1, sda2), a stack dm-0 on sda2, and sdb with sdb1 unused.
BlockTree machine() {
  BlockTree tree;
  // Each entry holds the major and minor number, the partitions on the device and the devices
  // stacked on it.
  tree.devices["sda"] = {8, 0, {"sda1", "sda2"}, {}};
  tree.devices["sda1"] = {8, 1, {}, {}};
  // The link leads upwards, from sda2 to dm-0. Asked about sda, the walk goes through sda2 to dm-0
  // and so finds a root file system mounted from 254:0.
  tree.devices["sda2"] = {8, 2, {}, {"dm-0"}};
  tree.devices["dm-0"] = {254, 0, {}, {}};
  tree.devices["sdb"] = {8, 16, {"sdb1"}, {}};
  tree.devices["sdb1"] = {8, 17, {}, {}};
  return tree;
}

// Leaves the file system type unset; cases that depend on it set it afterwards. A major number of
// 0 matches no device in machine(), so such a mount can only be placed by its source.
MountEntry mountAt(unsigned major, unsigned minor, const std::string& point, const std::string& source = {}) {
  MountEntry mount;
  mount.major = major;
  mount.minor = minor;
  mount.mountPoint = point;
  mount.source = source;
  return mount;
}

TEST(SystemUse, TheRootFileSystemSwapAndStackedDevicesAreFoundWhereverTheyLie) {
  const struct {
    const char* what;
    // A plain function pointer, so the case lambdas can capture nothing and work only on the tree
    // they are given.
    void (*arrange)(BlockTree&);
    const char* asked;
    platform::ErrorCode expected;
  } cases[] = {
      {"root on a partition: the partition", [](BlockTree& t) { t.mounts = {mountAt(8, 1, "/")}; }, "sda1",
       platform::kErrorSystemDisk},
      {"root on a partition: its disk", [](BlockTree& t) { t.mounts = {mountAt(8, 1, "/")}; }, "sda",
       platform::kErrorSystemDisk},
      {"root on a partition: another disk", [](BlockTree& t) { t.mounts = {mountAt(8, 1, "/")}; }, "sdb",
       platform::kSuccess},
      {"root on a stack over a partition: its disk", [](BlockTree& t) { t.mounts = {mountAt(254, 0, "/")}; }, "sda",
       platform::kErrorSystemDisk},
      {"root named by its source only (btrfs)", [](BlockTree& t) { t.mounts = {mountAt(0, 31, "/", "/dev/sdb1")}; },
       "sdb", platform::kErrorSystemDisk},
      {"swap on a partition: its disk", [](BlockTree& t) { t.swaps = {"sdb1"}; }, "sdb", platform::kErrorSystemDisk},
      {"swap on a stack over a partition", [](BlockTree& t) { t.swaps = {"dm-0"}; }, "sda2",
       platform::kErrorSystemDisk},
      {"a stack that the system does not use", [](BlockTree&) {}, "sda", platform::kErrorVolumeInUse},
      {"a stack that the system does not use: the partition under it", [](BlockTree&) {}, "sda2",
       platform::kErrorVolumeInUse},
      {"a stack on another partition of the disk", [](BlockTree&) {}, "sda1", platform::kSuccess},
      {"other mounts are for the unmount to handle",
       [](BlockTree& t) {
         // /boot is a system folder, but here it lies on sda1; asked about sdb, only the stick
         // counts, and that can be unmounted.
         t.mounts = {mountAt(8, 17, "/media/stick"), mountAt(8, 1, "/boot")};
       },
       "sdb", platform::kSuccess},
      {"a device the tree does not know", [](BlockTree&) {}, "sdz", platform::kSuccess},
      {"/boot on a partition: its disk", [](BlockTree& t) { t.mounts = {mountAt(8, 17, "/boot")}; }, "sdb",
       platform::kErrorSystemDisk},
      {"/home on a partition: its disk", [](BlockTree& t) { t.mounts = {mountAt(8, 17, "/home")}; }, "sdb",
       platform::kErrorSystemDisk},
      {"/boot/efi from the configuration: its disk",
       [](BlockTree& t) {
         t.mounts = {mountAt(8, 1, "/boot/efi")};
         // The configuration is what makes this mount count: a mount at /boot/x that is not listed
         // there leaves its disk free.
         t.configuredMounts = {"/boot/efi"};
       },
       "sda", platform::kErrorSystemDisk},
      {"/var itself", [](BlockTree& t) { t.mounts = {mountAt(8, 17, "/var")}; }, "sdb", platform::kErrorSystemDisk},
      {"a configured mount below a system folder",
       [](BlockTree& t) {
         t.mounts = {mountAt(8, 17, "/var/log")};
         // /srv/data is configured but not mounted, so it ties no device; the match on /var/log
         // decides.
         t.configuredMounts = {"/var/log", "/srv/data"};
       },
       "sdb", platform::kErrorSystemDisk},
      {"a volume mounted by hand below /var/tmp",
       [](BlockTree& t) {
         t.mounts = {mountAt(8, 17, "/var/tmp/x/mnt")};
         // Lying below /var is not enough. The mount point itself has to be configured, and
         // /var/log is a different folder.
         t.configuredMounts = {"/var/log"};
       },
       "sdb", platform::kSuccess},
      {"a volume mounted by hand in a home folder",
       [](BlockTree& t) { t.mounts = {mountAt(8, 17, "/home/alice/stick")}; }, "sdb", platform::kSuccess},
      {"a volume mounted by hand below /boot", [](BlockTree& t) { t.mounts = {mountAt(8, 17, "/boot/x")}; }, "sdb",
       platform::kSuccess},
      {"a folder named like a system one elsewhere", [](BlockTree& t) { t.mounts = {mountAt(8, 17, "/media/home")}; },
       "sdb", platform::kSuccess},
      {"root named by a link to its device",
       [](BlockTree& t) {
         // Neither the number 0:40 nor the text of the source names a device in the tree; only the
         // resolved link leads to sdb1 and from there to sdb.
         t.mounts = {mountAt(0, 40, "/", "/dev/disk/by-uuid/1234")};
         t.resolvePath = [](const std::string& path) { return path == "/dev/disk/by-uuid/1234" ? "sdb1" : ""; };
       },
       "sdb", platform::kErrorSystemDisk},
      {"root on btrfs over two disks: the member it does not name",
       [](BlockTree& t) {
         t.mounts = {mountAt(0, 31, "/", "/dev/sda1")};
         // The mount names sda1 alone. This group says that sdb1 carries the same file system, so
         // its disk is refused as well.
         t.fileSystemMembers = {{"sda1", "sdb1"}};
       },
       "sdb", platform::kErrorSystemDisk},
      {"root on bcachefs naming every member",
       [](BlockTree& t) { t.mounts = {mountAt(0, 32, "/", "/dev/sda1:/dev/sdb1")}; }, "sdb",
       platform::kErrorSystemDisk},
      {"root on ZFS, named by its dataset: no disk can be known free",
       [](BlockTree& t) {
         t.mounts = {mountAt(0, 45, "/", "rpool/ROOT/debian")};
         // The type decides: the source is a dataset and not a device, so the answer is that the
         // system's disk is unknown, and even the unused sdb is refused.
         t.mounts[0].fsType = "zfs";
       },
       "sdb", platform::kErrorSystemUnknown},
      {"root in memory (tmpfs): no disk carries it",
       [](BlockTree& t) {
         t.mounts = {mountAt(0, 45, "/", "tmpfs")};
         // The same number 0:45 as in the ZFS case, with the opposite result, because a file
         // system in memory lies on no disk.
         t.mounts[0].fsType = "tmpfs";
       },
       "sdb", platform::kSuccess},
      {"a swap file on a partition: its disk (placed by its file system)", [](BlockTree& t) { t.swaps = {"sdb1"}; },
       "sdb", platform::kErrorSystemDisk},
      {"a swap file whose file system could not be found", [](BlockTree& t) { t.swapUnplaced = true; }, "sdb",
       platform::kErrorSystemUnknown},
  };
  for (const auto& c : cases) {
    // A new tree for each case, so mounts and swaps from one do not reach the next.
    BlockTree tree = machine();
    c.arrange(tree);
    EXPECT_EQ(linuxplatform::systemUse(c.asked, tree).code, c.expected) << c.what;
  }
}

// Held by something that cannot be unmounted from here: claimed exclusively with no mount here
// and no hold of our own to explain it.
TEST(SystemUse, OutsideHoldersAreThoseNoMountHereNorOwnHoldExplains) {
  const struct {
    const char* what;
    std::vector<MountEntry> mounts;
    // Devices that something holds exclusively, whoever it is. The mounts and our own holds are
    // then used to explain them; what is left over belongs to someone outside.
    std::set<std::string> claimed;
    // Naming the disk is enough: with sdb in this set, a claim on sdb1 counts as explained too.
    std::set<std::string> ours;
    const char* asked;
    platform::ErrorCode expected;
  } cases[] = {
      {"nothing holds anything", {}, {}, {}, "sdb", platform::kSuccess},
      {"a partition claimed, mounted nowhere here", {}, {"sdb1"}, {}, "sdb", platform::kErrorVolumeInUse},
      {"the disk claimed, nothing mounted here", {}, {"sdb"}, {}, "sdb", platform::kErrorVolumeInUse},
      {"a partition mounted here claims the disk",
       {mountAt(8, 17, "/media/x")},
       {"sdb", "sdb1"},
       {},
       "sdb",
       platform::kSuccess},
      {"one partition mounted here, another claimed elsewhere",
       {mountAt(8, 1, "/media/x")},
       {"sda", "sda1", "sda2"},
       {},
       "sda",
       platform::kErrorVolumeInUse},
      {"the disk held by this process", {}, {"sdb", "sdb1"}, {"sdb"}, "sdb", platform::kSuccess},
      {"a volume claimed elsewhere", {}, {"sdb1"}, {}, "sdb1", platform::kErrorVolumeInUse},
      {"a volume mounted here", {mountAt(8, 17, "/media/x")}, {"sdb1"}, {}, "sdb1", platform::kSuccess},
  };
  for (const auto& c : cases) {
    BlockTree tree = machine();
    tree.mounts = c.mounts;
    // Stands in for the probe of a device: a claimed name answers as in use, any other as free.
    const auto claimed = [&](const std::string& name) {
      return c.claimed.count(name) != 0 ? platform::kErrorVolumeInUse : platform::kSuccess;
    };
    const auto ours = [&](const std::string& name) { return c.ours.count(name) != 0; };
    // Take the case with sda, sda1 and sda2 claimed and 8:1 mounted: the mount explains sda1 and
    // the disk above it, but nothing explains sda2, so the disk is in use.
    EXPECT_EQ(linuxplatform::outsideHolders(c.asked, tree, claimed, ours).code, c.expected) << c.what;
  }
  // A probe the system's policy refused stops the job with that refusal, not as a busy device.
  const auto refusedByPolicy = [](const std::string&) { return platform::Status{platform::kErrorNotAuthorized}; };
  // With no holds of our own, nothing can explain the refusal away.
  const auto none = [](const std::string&) { return false; };
  EXPECT_EQ(linuxplatform::outsideHolders("sdb", machine(), refusedByPolicy, none).code, platform::kErrorNotAuthorized);
}

// The refusal names what the system stands on: the mount point, or its swap space.
TEST(SystemUse, ARefusalSaysWhichMountOrSwapItIsAbout) {
  const struct {
    const char* what;
    void (*arrange)(BlockTree&);
    const char* asked;
    const char* about;
  } cases[] = {
      {"root on a partition", [](BlockTree& t) { t.mounts = {mountAt(8, 1, "/")}; }, "sda", "/"},
      {"a configured mount on a stack over a partition",
       [](BlockTree& t) {
         // Asked about sda, the walk passes sda2 and reaches dm-0, whose number 254:0 matches the
         // second mount. The first lies on sdb1 and must not be the one named.
         t.mounts = {mountAt(8, 17, "/media/x"), mountAt(254, 0, "/srv/data")};
         t.configuredMounts = {"/srv/data"};
       },
       "sda", "/srv/data"},
      {"swap on a partition", [](BlockTree& t) { t.swaps = {"sdb1"}; }, "sdb", "swap space"},
  };
  for (const auto& c : cases) {
    BlockTree tree = machine();
    c.arrange(tree);
    // Empty for each case, so a text left from the one before cannot pass for this answer.
    std::string about;
    EXPECT_EQ(linuxplatform::systemUse(c.asked, tree, &about).code, platform::kErrorSystemDisk) << c.what;
    EXPECT_EQ(about, c.about) << c.what;
  }
}

TEST(SystemUse, AStackThatLoopsBackEndsTheWalk) {
  BlockTree tree = machine();
  // Closes a ring: sda2 is held by dm-0, which is held by sda2. The walk has to stop at a device
  // it has already visited, and the answer stays the same as without the ring.
  tree.devices["dm-0"].holders = {"sda2"};
  EXPECT_EQ(linuxplatform::systemUse("sda", tree).code, platform::kErrorVolumeInUse);
}

TEST(SystemUse, TheMachinesOwnRootIsFound) {
  // Whatever disk holds this machine's root file system is refused; a loop device of the test's
  // own that nothing uses is not.
  const BlockTree now = linuxplatform::currentBlockTree();
  // Stays false where the root mount has a number that no block device carries, as with btrfs; the
  // check has nothing to compare then.
  bool rootOnABlockDevice = false;
  for (const auto& [name, device] : now.devices) {
    for (const MountEntry& mount : now.mounts) {
      // Compares device numbers, not names, since the source of a mount may be a link or another
      // name for the device.
      if (mount.mountPoint == "/" && mount.major == device.major && mount.minor == device.minor) {
        rootOnABlockDevice = true;
        EXPECT_EQ(linuxplatform::systemUse(name, now).code, platform::kErrorSystemDisk) << name;
      }
    }
  }
  if (!rootOnABlockDevice) GTEST_SKIP() << "the root file system is on no block device here";
  // Holds the reason when loop devices cannot be used here, and is empty when they can.
  const std::string why = testsupport::loopDevicesUnavailable();
  if (!why.empty()) GTEST_SKIP() << why;
  testsupport::LoopDevice loop(8ull << 20);
  // Needs a fresh look at the machine: the tree read above is older than this loop device, and a
  // name the tree does not know gives success in any case.
  EXPECT_EQ(linuxplatform::systemUseNow(loop.name()).code, platform::kSuccess);
}

}  // namespace
