// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/inventory/block_inventory.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/shell.h"

namespace linuxplatform {
namespace {

// Feeds hand-made device nodes and mount entries to buildInventory and checks which disk numbers
// and drive letters come out, so no real block device is touched. Small builders make the nodes,
// which name their parent disk by string, and the mounts, which refer to a node by major and minor
// or by source path. The earlier tests build each inventory from scratch, so names follow from the
// input alone. The later ones pass one NameKeeper through a run of listings, where the result also
// depends on the listings before, and the order of calls is part of the test.
BlockNode whole(std::string name, unsigned major, unsigned minor) {
  BlockNode node;
  node.name = std::move(name);
  node.major = major;
  node.minor = minor;
  return node;
}

// The parent is linked by kernel name only, so it must equal the name of a node in the same list.
// The partition starts with no flags of its own; what the tests expect of its drive type and disk
// number comes from that parent.
BlockNode part(std::string name, std::string parent, unsigned major, unsigned minor) {
  BlockNode node = whole(std::move(name), major, minor);
  node.parent = std::move(parent);
  return node;
}

// With the source left empty, the entry can be tied to a node by its major and minor alone. Tests
// that give an anonymous device number pass a source path as well.
MountEntry mount(unsigned major, unsigned minor, std::string point, std::string source = "") {
  MountEntry entry;
  entry.major = major;
  entry.minor = minor;
  entry.mountPoint = std::move(point);
  entry.source = std::move(source);
  return entry;
}

// The whole name must fit a pattern, not just its start: nvme0 lacks the namespace part,
// mmcblk0boot0 has a tail, sd has no drive letter and sdA has one in the wrong case, so these are
// Other. The backing flag is set for one loop3 row only, and it alone turns Absent into Disk.
TEST(BlockInventoryTest, ClassifiesWholeDevicesByKernelName) {
  struct Case {
    const char* name;
    bool backing;
    DeviceKind kind;
  };
  const Case cases[] = {
      {"sda", false, DeviceKind::Disk},          {"sdaa", false, DeviceKind::Disk},
      {"vda", false, DeviceKind::Disk},          {"xvdb", false, DeviceKind::Disk},
      {"hdc", false, DeviceKind::Disk},          {"nvme0n1", false, DeviceKind::Disk},
      {"nvme10n2", false, DeviceKind::Disk},     {"nvme0", false, DeviceKind::Other},
      {"mmcblk0", false, DeviceKind::Disk},      {"mmcblk0boot0", false, DeviceKind::Other},
      {"mmcblk0rpmb", false, DeviceKind::Other}, {"loop3", true, DeviceKind::Disk},
      {"loop3", false, DeviceKind::Absent},      {"sr0", false, DeviceKind::Optical},
      {"ram0", false, DeviceKind::RamBacked},    {"zram0", false, DeviceKind::RamBacked},
      {"dm-0", false, DeviceKind::Other},        {"md127", false, DeviceKind::Other},
      {"sd", false, DeviceKind::Other},          {"sdA", false, DeviceKind::Other},
  };
  for (const auto& c : cases) EXPECT_EQ(classifyWholeDevice(c.name, c.backing), c.kind) << c.name;
}

// Runs of digits compare by value, so loop2 comes before loop10 although '2' is greater than '1'
// as a character. Elsewhere the first differing character decides: sda10 is before sdb because 'a'
// is less than 'b', whatever number follows. A name that is a prefix of another comes first.
TEST(BlockInventoryTest, KernelNameOrderComparesNumbersAsNumbers) {
  EXPECT_TRUE(kernelNameLess("loop2", "loop10"));
  EXPECT_FALSE(kernelNameLess("loop10", "loop2"));
  EXPECT_TRUE(kernelNameLess("sda", "sda1"));
  EXPECT_TRUE(kernelNameLess("sda2", "sda10"));
  EXPECT_TRUE(kernelNameLess("sda10", "sdb"));
  EXPECT_TRUE(kernelNameLess("loop0p1", "loop0p2"));
  EXPECT_TRUE(kernelNameLess("loop1", "sda"));
  EXPECT_TRUE(kernelNameLess("nvme0n1p9", "nvme0n1p10"));
  // Equal names must not be less than each other: a sort needs a strict order, and a comparison
  // that is true here would make std::sort undefined.
  EXPECT_FALSE(kernelNameLess("sdb", "sdb"));
}

// A laptop-like machine: an NVMe system disk, a USB stick, a DVD drive with a disc, a zram swap,
// a loop device with a file system directly on it, and a detached loop device with stale
// partitions.
class MachineInventoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BlockNode stick = whole("sdb", 8, 16);
    stick.removable = true;
    stick.hasPartitions = true;
    BlockNode nvme = whole("nvme0n1", 259, 0);
    nvme.hasPartitions = true;
    BlockNode dvd = whole("sr0", 11, 0);
    dvd.hasFileSystem = true;
    BlockNode image = whole("loop10", 7, 10);
    image.hasBackingFile = true;
    image.hasFileSystem = true;
    // Attached but empty: it must count as a disk and yet be no volume.
    BlockNode blank = whole("loop2", 7, 2);
    blank.hasBackingFile = true;
    // No backing file is set here, which is what marks the loop device as detached. Its partition
    // below must then vanish with it.
    BlockNode detached = whole("loop0", 7, 0);
    detached.hasPartitions = true;
    BlockNode zram = whole("zram0", 253, 0);
    zram.hasFileSystem = false;
    // Given in no particular order, as a directory listing gives them.
    nodes = {stick,
             part("sdb1", "sdb", 8, 17),
             nvme,
             part("nvme0n1p2", "nvme0n1", 259, 2),
             part("nvme0n1p10", "nvme0n1", 259, 10),
             part("nvme0n1p1", "nvme0n1", 259, 1),
             dvd,
             image,
             blank,
             detached,
             part("loop0p1", "loop0", 259, 20),
             zram};
    // The device 8:17 is mounted twice, so one volume must collect two mount points, in the order
    // of this list. The file system on loop10 is not mounted at all and must still get a letter.
    mounts = {mount(259, 1, "/boot/efi"), mount(259, 2, "/"), mount(8, 17, "/media/u/STICK"),
              mount(8, 17, "/srv/again"), mount(11, 0, "/media/u/DVD")};
  }
  std::vector<BlockNode> nodes;
  std::vector<MountEntry> mounts;
};

// Sorted by name alone, loop2 and loop10 would take numbers 0 and 1. Loop devices are held back
// instead, so nvme0n1 and sdb get 0 and 1, and the loops 2 and 3. The optical drive, the zram
// device and the detached loop0 take no number.
TEST_F(MachineInventoryTest, NumbersTheMachinesDisksBeforeLoopDevicesEachInKernelNameOrder) {
  const auto inventory = buildInventory(nodes, mounts);
  ASSERT_EQ(inventory.disks.size(), 4u);
  EXPECT_EQ(inventory.disks[0].name, "nvme0n1");
  EXPECT_EQ(inventory.disks[1].name, "sdb");
  EXPECT_EQ(inventory.disks[2].name, "loop2");
  EXPECT_EQ(inventory.disks[3].name, "loop10");
  for (int i = 0; i < 4; ++i) EXPECT_EQ(inventory.disks[static_cast<std::size_t>(i)].number, i);
  ASSERT_NE(inventory.diskByNumber(3), nullptr);
  EXPECT_EQ(inventory.diskByNumber(3)->name, "loop10");
  EXPECT_EQ(inventory.diskByNumber(4), nullptr);
}

// Letters, unlike disk numbers, do not hold loop devices back: after the root volume takes C:, the
// rest go in plain kernel-name order, so loop10 gets D: ahead of nvme0n1p1 although its disk
// number is the highest.
TEST_F(MachineInventoryTest, RootVolumeIsCAndTheOthersFollowFromD) {
  const auto inventory = buildInventory(nodes, mounts);
  struct Expect {
    char letter;
    const char* name;
    // Empty for the optical drive, which is a volume but has no place among the numbered disks.
    std::optional<int> disk;
    // For a partition this follows the parent: only sdb is flagged removable, yet sdb1 must report
    // it.
    int type;
  };
  const Expect expected[] = {
      {'C', "nvme0n1p2", 0, platform::kDriveFixed},
      {'D', "loop10", 3, platform::kDriveFixed},  // a whole-device file system
      {'E', "nvme0n1p1", 0, platform::kDriveFixed},
      {'F', "nvme0n1p10", 0, platform::kDriveFixed},
      {'G', "sdb1", 1, platform::kDriveRemovable},
      {'H', "sr0", std::nullopt, platform::kDriveCdrom},
  };
  // Fatal on a mismatch, since the loop below indexes both lists with the same counter.
  ASSERT_EQ(inventory.volumes.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const auto& v = inventory.volumes[i];
    EXPECT_EQ(v.letter, expected[i].letter) << i;
    EXPECT_EQ(v.name, expected[i].name) << i;
    EXPECT_EQ(v.diskNumber, expected[i].disk) << i;
    EXPECT_EQ(v.driveType, expected[i].type) << i;
  }
  // A: and B: stay free; a blank disk, a disk with partitions, zram without a file system and
  // the detached loop device's stale partition are no volumes.
  EXPECT_EQ(inventory.volumeByLetter('A'), nullptr);
  EXPECT_EQ(inventory.volumeByLetter('B'), nullptr);
  EXPECT_EQ(inventory.volumeByName("loop2"), nullptr);
  EXPECT_EQ(inventory.volumeByName("sdb"), nullptr);
  EXPECT_EQ(inventory.volumeByName("zram0"), nullptr);
  EXPECT_EQ(inventory.volumeByName("loop0p1"), nullptr);
  // Lookup by letter ignores case: the volume was listed as 'G'.
  ASSERT_NE(inventory.volumeByLetter('g'), nullptr);
  EXPECT_EQ(inventory.volumeByLetter('g')->mountPoints, (std::vector<std::string>{"/media/u/STICK", "/srv/again"}));
  EXPECT_TRUE(inventory.volumeByLetter('D')->mountPoints.empty());
}

// The second listing keeps only the root mount. Were mounted volumes served first, plugging in and
// mounting a stick would shift the letters of the others.
TEST_F(MachineInventoryTest, LettersDoNotDependOnMountsOtherThanRoot) {
  const auto before = buildInventory(nodes, mounts);
  const auto after = buildInventory(nodes, {mount(259, 2, "/")});
  ASSERT_EQ(before.volumes.size(), after.volumes.size());
  for (std::size_t i = 0; i < before.volumes.size(); ++i) {
    EXPECT_EQ(before.volumes[i].letter, after.volumes[i].letter);
    EXPECT_EQ(before.volumes[i].name, after.volumes[i].name);
  }
}

TEST(BlockInventoryTest, WithoutARootVolumeCStaysFreeAndLettersEndAtZ) {
  std::vector<BlockNode> nodes;
  BlockNode disk = whole("sda", 8, 0);
  disk.hasPartitions = true;
  nodes.push_back(disk);
  // More partitions than letters: D: to Z: are 23, so sda1 to sda23 are served in number order and
  // sda24 to sda30 get no volume. The last one, 8:30, shares its minor with the root mount 0:30
  // below, so a match on the minor alone would wrongly give it C:.
  for (unsigned i = 1; i <= 30; ++i) nodes.push_back(part("sda" + std::to_string(i), "sda", 8, i));
  // Root on something that is not a block device of ours (an overlay, a network file system).
  const auto inventory = buildInventory(nodes, {mount(0, 30, "/", "overlay")});
  EXPECT_EQ(inventory.volumeByLetter('C'), nullptr);
  ASSERT_EQ(inventory.volumes.size(), 23u);  // D: to Z:
  EXPECT_EQ(inventory.volumes.front().name, "sda1");
  EXPECT_EQ(inventory.volumes.front().letter, 'D');
  EXPECT_EQ(inventory.volumes.back().name, "sda23");
  EXPECT_EQ(inventory.volumes.back().letter, 'Z');
}

// Some file systems, btrfs among them, report a device number that belongs to no block device.
// Here 0:33 matches no node, so the volume must be found through /dev/vda2. That holds for /home
// as well as for the root, and vda1 gets D: although it sorts first.
TEST(BlockInventoryTest, RootFoundBySourceWhenTheMountShowsAnAnonymousDevice) {
  BlockNode disk = whole("vda", 254, 0);
  disk.hasPartitions = true;
  const auto inventory = buildInventory({disk, part("vda1", "vda", 254, 1), part("vda2", "vda", 254, 2)},
                                        {mount(0, 33, "/", "/dev/vda2"), mount(0, 33, "/home", "/dev/vda2")});
  ASSERT_NE(inventory.volumeByLetter('C'), nullptr);
  EXPECT_EQ(inventory.volumeByLetter('C')->name, "vda2");
  EXPECT_EQ(inventory.volumeByLetter('C')->mountPoints, (std::vector<std::string>{"/", "/home"}));
  EXPECT_EQ(inventory.volumeByLetter('D')->name, "vda1");
}

// A file system directly on vda makes one node both disk 0 and volume C:. The partition of loop0
// counts here, unlike the stale one in the fixture above, because its loop device has a backing
// file.
TEST(BlockInventoryTest, ThisMachineShapeWholeDiskRootIsBothCAndADisk) {
  BlockNode vda = whole("vda", 254, 0);
  vda.hasFileSystem = true;
  BlockNode loop = whole("loop0", 7, 0);
  loop.hasBackingFile = true;
  loop.hasPartitions = true;
  const auto inventory =
      buildInventory({vda, loop, part("loop0p1", "loop0", 259, 0)}, {mount(254, 0, "/", "/dev/vda")});
  ASSERT_EQ(inventory.disks.size(), 2u);
  EXPECT_EQ(inventory.disks[0].name, "vda");
  EXPECT_EQ(inventory.disks[1].name, "loop0");
  EXPECT_EQ(inventory.volumeByLetter('C')->name, "vda");
  EXPECT_EQ(inventory.volumeByLetter('C')->diskNumber, 0);
  EXPECT_EQ(inventory.volumeByLetter('D')->name, "loop0p1");
  EXPECT_EQ(inventory.volumeByLetter('D')->diskNumber, 1);
}

// The names a keeper gives over a run of listings, as the machine changes between them.
class NameKeepingTest : public ::testing::Test {
 protected:
  // A loop device with a backing file: a disk, and a volume when it holds a file system.
  static BlockNode loop(const std::string& name, std::uint64_t diskseq, bool fileSystem = true) {
    // Drops the four characters of "loop" and uses the rest as the minor, so loop3 becomes 7:3. A
    // name without digits after them makes std::stoul throw.
    BlockNode node = whole(name, 7, static_cast<unsigned>(std::stoul(name.substr(4))));
    node.hasBackingFile = true;
    node.hasFileSystem = fileSystem;
    // Tells one attachment of a loop device from the next under the same kernel name. Tests keep
    // the value to mean the same device and change it to mean a new one.
    node.diskseq = diskseq;
    return node;
  }
  // Copies the disk's diskseq, so the partition's identity is that sequence plus its number. The
  // minor is the number too, so partitions of two disks in one listing would share device numbers;
  // each test here partitions one disk only.
  static BlockNode partOf(const BlockNode& disk, unsigned number) {
    BlockNode node = part(disk.name + "p" + std::to_string(number), disk.name, 259, number);
    node.diskseq = disk.diskseq;
    node.partition = number;
    return node;
  }
  // The numbers 254:0 must agree with the root mount used in the listings below, and the fixed
  // diskseq makes it the same device each time, which keeps C: and number 0 taken.
  static BlockNode rootDisk() {
    BlockNode vda = whole("vda", 254, 0);
    vda.hasFileSystem = true;
    vda.diskseq = 1;
    return vda;
  }

  // "name=letter" for every volume and "name#number" for every disk, in name order.
  std::string names(std::vector<BlockNode> nodes) {
    // Passing the fixture's keeper is what links one call to the next: each call is a new listing
    // and may change the names that later calls see.
    const Inventory inventory = buildInventory(std::move(nodes), {mount(254, 0, "/", "/dev/vda")}, keeper);
    std::map<std::string, std::string> byName;
    // Volumes go first so that a node which is both reads letter, then number, as in loop1=D#1. A
    // partition shows only a letter, and a disk without a volume only a number, as in loop5#3.
    for (const auto& v : inventory.volumes) byName[v.name] += std::string("=") + v.letter;
    for (const auto& d : inventory.disks) byName[d.name] += "#" + std::to_string(d.number);
    std::string out;
    for (const auto& [name, what] : byName) out += (out.empty() ? "" : " ") + name + what;
    return out;
  }

  // Empty at the start of each test, since gtest builds a new fixture object for every one.
  NameKeeper keeper;
};

TEST_F(NameKeepingTest, DevicesKeepTheirNamesWhileOthersComeAndGo) {
  const BlockNode vda = rootDisk();
  const BlockNode l1 = loop("loop1", 11);
  const BlockNode l2 = loop("loop2", 12);
  const BlockNode l3 = loop("loop3", 13);
  const BlockNode l4 = loop("loop4", 14);
  struct Step {
    const char* what;
    std::vector<BlockNode> nodes;
    const char* expected;
  };
  // One history, not separate cases: each step starts from the names the step before left, so
  // moving or adding one changes what follows. In the last, loop3 returns with diskseq 23 instead
  // of 13, which frees E: and 2. Then loop0 is served first and takes them, and the new loop3 gets
  // the next free ones, G: and 4.
  const Step steps[] = {
      {"first listing: the machine's disk, then loop devices in kernel-name order",
       {vda, l1, l3},
       "loop1=D#1 loop3=E#2 vda=C#0"},
      {"listed again in another order", {l3, vda, l1}, "loop1=D#1 loop3=E#2 vda=C#0"},
      {"a device that sorts between takes the first free names",
       {vda, l1, l2, l3},
       "loop1=D#1 loop2=F#3 loop3=E#2 vda=C#0"},
      {"one goes: the others keep theirs", {vda, l2, l3}, "loop2=F#3 loop3=E#2 vda=C#0"},
      {"a new one takes the freed letter and number", {vda, l2, l3, l4}, "loop2=F#3 loop3=E#2 loop4=D#1 vda=C#0"},
      // Its old names were freed with the old device; new devices are served in kernel-name order.
      {"a new file under a known kernel name is a new device",
       {vda, loop("loop0", 20), l2, loop("loop3", 23), l4},
       "loop0=E#2 loop2=F#3 loop3=G#4 loop4=D#1 vda=C#0"},
  };
  for (const auto& step : steps) EXPECT_EQ(names(step.nodes), step.expected) << step.what;
}

TEST_F(NameKeepingTest, AVolumeWhoseFileSystemWasOverwrittenKeepsItsLetter) {
  const BlockNode vda = rootDisk();
  EXPECT_EQ(names({vda, loop("loop1", 11), loop("loop2", 12)}), "loop1=D#1 loop2=E#2 vda=C#0");
  // The program wrote raw bytes over loop1: it is still the same device, still D:, and loop2
  // does not move up to take it.
  EXPECT_EQ(names({vda, loop("loop1", 11, false), loop("loop2", 12)}), "loop1=D#1 loop2=E#2 vda=C#0");
  // A device that never held a file system is no volume.
  EXPECT_EQ(names({vda, loop("loop1", 11, false), loop("loop2", 12), loop("loop5", 15, false)}),
            "loop1=D#1 loop2=E#2 loop5#3 vda=C#0");
  // A partition table written over it: the whole device keeps D:, its partition is new.
  BlockNode partitioned = loop("loop1", 11, false);
  // Neither flag would now earn the whole device a letter, as with sdb in the machine above; it
  // stays a volume only because diskseq 11 already holds D:. E: is taken too, so the new partition
  // gets F:.
  partitioned.hasPartitions = true;
  EXPECT_EQ(names({vda, partitioned, partOf(partitioned, 1), loop("loop2", 12)}),
            "loop1=D#1 loop1p1=F loop2=E#2 vda=C#0");
}

TEST_F(NameKeepingTest, AVolumePastZGetsALetterOnceOneIsFreed) {
  // Without a file system the disk itself takes no letter, leaving all 23 from D: to Z: to its 24
  // partitions.
  BlockNode disk = loop("loop9", 9, false);
  disk.hasPartitions = true;
  std::vector<BlockNode> nodes{rootDisk(), disk};
  for (unsigned i = 1; i <= 24; ++i) nodes.push_back(partOf(disk, i));
  Inventory inventory = buildInventory(nodes, {mount(254, 0, "/", "/dev/vda")}, keeper);
  ASSERT_EQ(inventory.volumes.size(), 24u);  // C: and D: to Z:
  EXPECT_EQ(inventory.volumeByName("loop9p24"), nullptr);
  // Index 2 follows from the build order above: the root disk, loop9, then its first partition.
  nodes.erase(nodes.begin() + 2);  // loop9p1, which had D:
  inventory = buildInventory(nodes, {mount(254, 0, "/", "/dev/vda")}, keeper);
  ASSERT_NE(inventory.volumeByName("loop9p24"), nullptr);
  EXPECT_EQ(inventory.volumeByName("loop9p24")->letter, 'D');
  // The freed D: goes to the volume that had none; loop9p2 must not move up into it.
  EXPECT_EQ(inventory.volumeByName("loop9p2")->letter, 'E');
  EXPECT_EQ(inventory.volumeByName("loop9p24")->diskNumber, inventory.volumeByName("loop9p2")->diskNumber);
}

}  // namespace
}  // namespace linuxplatform
