// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/inventory/sysfs_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "support/temp_dir.h"

namespace linuxplatform {
namespace {

namespace fs = std::filesystem;

// A canned /sys/block tree in a temporary folder.
class SysfsTreeTest : public ::testing::Test {
 protected:
  void SetUp() override { root = temp.path(); }

  // Makes the folders on the way and replaces a file that already exists, so a test can change an
  // attribute by writing it again. The stream is a temporary and closes at the end of the
  // statement, so the text is on file before the next scan.
  void write(const std::string& relative, const std::string& text) {
    const fs::path path = root / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
  }

  // The pointer leads into the caller's vector and is valid only while that lives unchanged; null
  // means no such node.
  const BlockNode* find(const std::vector<BlockNode>& nodes, const std::string& name) {
    const auto it = std::find_if(nodes.begin(), nodes.end(), [&](const BlockNode& n) { return n.name == name; });
    return it == nodes.end() ? nullptr : &*it;
  }

  testsupport::TempDir temp{"sektoro-sysfs"};
  fs::path root;
};

TEST_F(SysfsTreeTest, ReadsDisksPartitionsLoopBackingAndAsksOnlyUnpartitionedDevicesForAFileSystem) {
  write("sdb/dev", "8:16\n");
  write("sdb/removable", "1\n");
  write("sdb/size", "1000\n");
  write("sdb/sdb1/dev", "8:17\n");
  write("sdb/sdb1/partition", "1\n");
  write("sdb/queue/logical_block_size", "512\n");  // a folder without "partition" is no partition
  // The one device here with a size, a backing file and no partitions, so the only one whose file
  // system is worth asking about.
  write("loop4/dev", "7:4\n");
  write("loop4/size", "131072\n");
  write("loop4/removable", "0\n");
  write("loop4/loop/backing_file", "/tmp/x/disk.img\n");
  // A loop device with nothing attached: it has no backing_file and its size is 0, yet it still
  // has to be listed.
  write("loop5/dev", "7:5\n");
  write("loop5/size", "0\n");
  write("zram0/dev", "253:0\n");
  write("zram0/size", "0\n");
  write("broken/size", "8\n");  // no dev attribute: skipped

  std::set<std::string> asked;
  const auto nodes = readBlockNodes(root.string(), [&](const std::string& name) {
    asked.insert(name);
    return name == "loop4";
  });

  // sdb, sdb1, loop4, loop5 and zram0. The folders "queue" and "broken" add nothing.
  ASSERT_EQ(nodes.size(), 5u);
  const auto* sdb = find(nodes, "sdb");
  ASSERT_NE(sdb, nullptr);
  EXPECT_EQ(sdb->major, 8u);
  EXPECT_EQ(sdb->minor, 16u);
  EXPECT_TRUE(sdb->removable);
  EXPECT_TRUE(sdb->hasPartitions);
  EXPECT_TRUE(sdb->parent.empty());
  const auto* sdb1 = find(nodes, "sdb1");
  ASSERT_NE(sdb1, nullptr);
  EXPECT_EQ(sdb1->parent, "sdb");
  EXPECT_EQ(sdb1->minor, 17u);
  const auto* loop4 = find(nodes, "loop4");
  ASSERT_NE(loop4, nullptr);
  EXPECT_TRUE(loop4->hasBackingFile);
  EXPECT_TRUE(loop4->hasFileSystem);
  EXPECT_FALSE(loop4->removable);
  const auto* loop5 = find(nodes, "loop5");
  ASSERT_NE(loop5, nullptr);
  EXPECT_FALSE(loop5->hasBackingFile);
  EXPECT_EQ(find(nodes, "broken"), nullptr);
  // Partitioned, empty and detached devices are never opened to be probed.
  EXPECT_EQ(asked, (std::set<std::string>{"loop4"}));
}

// A kernel without diskseq (before 5.15): another stick under the same kernel name must still be
// told apart, by its serial and size, and a partition by its start and size.
TEST_F(SysfsTreeTest, WithoutADiskSequenceNumberAMediumIsToldApartBySerialSizeAndPlace) {
  // Scans the tree afresh at each call and copies the identities out before the nodes go. The
  // results of find() are used unchecked, so sdb and sdb1 need their dev files before the first
  // call.
  const auto identities = [&]() {
    const auto nodes = readBlockNodes(root.string(), nullptr);
    return std::make_pair(find(nodes, "sdb")->identity(), find(nodes, "sdb1")->identity());
  };
  write("sdb/dev", "8:16\n");
  write("sdb/size", "1000\n");
  write("sdb/device/serial", "STICK-A\n");
  write("sdb/sdb1/dev", "8:17\n");
  write("sdb/sdb1/partition", "1\n");
  write("sdb/sdb1/start", "2048\n");
  write("sdb/sdb1/size", "500\n");
  const auto first = identities();
  EXPECT_FALSE(first.first.fingerprint.empty());

  // Changing the disk has to change its partition's identity too, while moving or resizing the
  // partition leaves the disk's identity as it was; diskChanges says which is expected.
  const struct {
    const char* what;
    const char* attribute;
    const char* value;
    bool diskChanges;
  } changes[] = {
      {"another serial", "sdb/device/serial", "STICK-B\n", true},
      {"another size", "sdb/size", "2000\n", true},
      {"the partition elsewhere", "sdb/sdb1/start", "4096\n", false},
      {"the partition of another size", "sdb/sdb1/size", "900\n", false},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.what);
    // Puts all four attributes back first, so each case differs from the first scan in exactly one
    // of them.
    write("sdb/device/serial", "STICK-A\n");
    write("sdb/size", "1000\n");
    write("sdb/sdb1/start", "2048\n");
    write("sdb/sdb1/size", "500\n");
    write(c.attribute, c.value);
    const auto now = identities();
    EXPECT_EQ(now.first != first.first, c.diskChanges);
    EXPECT_NE(now.second, first.second);
  }

  // With a diskseq, which is never reused, that alone tells media apart.
  write("sdb/diskseq", "17\n");
  EXPECT_TRUE(identities().first.fingerprint.empty());
  // The number is written only in the disk's folder, so the partition has to take it from its
  // parent.
  EXPECT_TRUE(identities().second.fingerprint.empty());
}

// A folder that does not exist counts as an empty machine; the scan must not throw.
TEST_F(SysfsTreeTest, AMissingTreeGivesNoDevices) {
  EXPECT_TRUE(readBlockNodes((root / "none").string(), nullptr).empty());
}

}  // namespace
}  // namespace linuxplatform
