// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/session/linux_shell.h"

#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/loop_device.h"

namespace linuxplatform {
namespace {

namespace fs = std::filesystem;

// Runs LinuxShell on a made-up inventory of two volumes on disk 1: D is mounted at the temporary
// directory, E is not mounted. The shell gets its inventory, file system facts and link opener as
// callbacks, which count or record their calls in the fixture, so tests can check both the answers
// and what was asked for. Free space and file size limits still come from real paths of the
// machine. The largest-file test also mounts a real vfat loop device where it can.
class LinuxShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mounted = fs::temp_directory_path().string();
    VolumeInfo data;
    data.letter = 'D';
    data.name = "sdb1";
    data.diskNumber = 1;
    data.driveType = platform::kDriveRemovable;
    data.mountPoints = {mounted};
    VolumeInfo blank;
    blank.letter = 'E';
    blank.name = "sdb2";
    blank.diskNumber = 1;
    blank.driveType = platform::kDriveFixed;
    inventory.volumes = {data, blank};
  }

  // The callbacks hold this and read the inventory when called, so a test may change it before
  // asking for rows. The shell must not outlive the fixture.
  LinuxShell shell() {
    return LinuxShell(
        [this]() {
          ++inventories;
          return inventory;
        },
        [this](const std::string& path) -> std::optional<FileSystemFacts> {
          probed.push_back(path);
          // Only sdb1 has a file system here; sdb2 gets nullopt, which leads to a label of the
          // device name alone.
          if (path == "/dev/sdb1") return FileSystemFacts{"vfat", "DATA"};
          return std::nullopt;
        },
        [this](const std::string& address) {
          links.push_back(address);
          return true;
        });
  }

  // Counts f_bfree, which includes blocks reserved for root, in units of f_frsize: 1000 free
  // blocks of 4096 bytes give 4,096,000. Using f_bavail would give a smaller figure on file
  // systems that reserve blocks.
  static std::uint64_t freeOf(const std::string& path) {
    struct statvfs info {};
    EXPECT_EQ(::statvfs(path.c_str(), &info), 0);
    return static_cast<std::uint64_t>(info.f_bfree) * info.f_frsize;
  }

  std::string mounted;
  Inventory inventory;
  int inventories = 0;
  std::vector<std::string> probed;
  std::vector<std::string> links;
};

TEST_F(LinuxShellTest, LabelIsTheFileSystemLabelThenTheDeviceName) {
  auto s = shell();
  const auto rows = s.volumes();
  ASSERT_EQ(rows.size(), 2u);
  ASSERT_TRUE(rows[0].label.ok());
  EXPECT_EQ(rows[0].label.value, "DATA (sdb1)");
  // No file system or no label: still the device's name.
  ASSERT_TRUE(rows[1].label.ok());
  EXPECT_EQ(rows[1].label.value, "(sdb2)");
  EXPECT_EQ(volumeLabelText("My Disk", "loop0p1"), "My Disk (loop0p1)");
}

TEST_F(LinuxShellTest, FreeSpaceOfALetterIsThatOfItsMountPointAndAnUnmountedVolumeHasNone) {
  auto s = shell();
  const auto d = s.freeBytes("D:\\");
  ASSERT_TRUE(d.ok());
  // Free space moves while other programs run; the same file system gives the same order.
  EXPECT_NEAR(static_cast<double>(d.value), static_cast<double>(freeOf(mounted)), 64.0 * 1024 * 1024);
  // Three ways to have no answer: a volume that is not mounted, a letter that no volume has, and
  // an empty path.
  EXPECT_FALSE(s.freeBytes("E:\\").ok());
  EXPECT_FALSE(s.freeBytes("Q:\\").ok());
  EXPECT_FALSE(s.freeBytes("").ok());
}

TEST_F(LinuxShellTest, FreeSpaceOfAPathIsItsOwnFileSystemEvenBeforeTheFileExists) {
  auto s = shell();
  // Neither the folder nor the file exists, so statvfs on the full path would fail; the figure has
  // to come from the nearest folder that does exist, here the temporary directory.
  const std::string file = (fs::temp_directory_path() / "no-such-folder" / "image.dskraw").string();
  EXPECT_EQ(s.volumeRootOf(file), file);
  const auto result = s.freeBytes(file);
  ASSERT_TRUE(result.ok());
  EXPECT_NEAR(static_cast<double>(result.value), static_cast<double>(freeOf(fs::temp_directory_path().string())),
              64.0 * 1024 * 1024);
}

// vfat keeps a file's length in 32 bits: an image of 4 GiB or more cannot go there.
TEST_F(LinuxShellTest, LargestFileIsLimitedOnFatOnly) {
  auto s = shell();
  // UINT64_MAX stands for no limit. This expects the temporary directory to lie on something other
  // than FAT.
  EXPECT_EQ(s.largestFile((fs::temp_directory_path() / "image.dskraw").string()), UINT64_MAX);
  const std::string why = testsupport::loopDevicesUnavailable();
  if (!why.empty()) GTEST_SKIP() << why;
  std::ifstream kinds("/proc/filesystems");
  const std::string known((std::istreambuf_iterator<char>(kinds)), std::istreambuf_iterator<char>());
  // A file system that needs a block device has an empty first column in this list, so its line is
  // a tab and the name. Matching the tab and the newline keeps longer names from counting as vfat.
  if (known.find("\tvfat\n") == std::string::npos) GTEST_SKIP() << "this kernel mounts no vfat";
  testsupport::LoopDevice loop(64ull << 20);
  loop.makeFileSystem(loop.path(), "vfat", "SEKFAT");
  const std::string mountPoint = loop.mount(loop.path());
  // 0xFFFFFFFF is 4,294,967,295 bytes, one less than 4 GiB. The folder not-yet is missing, so the
  // limit too is found from a parent that exists.
  EXPECT_EQ(s.largestFile(mountPoint + "/not-yet/image.dskraw"), 0xFFFFFFFFu);
}

TEST_F(LinuxShellTest, OnlyLettersOfVolumesHaveRowsWithTheInventorysDriveType) {
  auto s = shell();
  const auto rows = s.volumes();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].letter, 'D');
  EXPECT_EQ(rows[0].driveType, platform::kDriveRemovable);
  EXPECT_EQ(rows[1].letter, 'E');
  EXPECT_EQ(rows[1].driveType, platform::kDriveFixed);
}

TEST_F(LinuxShellTest, TheVolumeRowsComeFromOneInventoryAndOpticalDrivesAreNotAsked) {
  VolumeInfo dvd;
  dvd.letter = 'F';
  dvd.name = "sr0";
  dvd.driveType = platform::kDriveCdrom;
  dvd.mountPoints = {mounted};
  // The drive is given a mount point on purpose: without one, a missing measurement would prove
  // nothing about optical drives.
  inventory.volumes.push_back(dvd);
  auto s = shell();
  const std::vector<platform::VolumeRow> rows = s.volumes();
  // One scan serves all three rows. A scan for each row could mix two states of the machine when
  // devices change in between.
  EXPECT_EQ(inventories, 1);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].letter, 'D');
  EXPECT_EQ(rows[0].driveType, platform::kDriveRemovable);
  EXPECT_EQ(rows[0].label.value, "DATA (sdb1)");
  ASSERT_TRUE(rows[0].freeBytes.ok());
  EXPECT_NEAR(static_cast<double>(rows[0].freeBytes.value), static_cast<double>(freeOf(mounted)), 64.0 * 1024 * 1024);
  EXPECT_EQ(rows[1].letter, 'E');
  EXPECT_EQ(rows[1].label.value, "(sdb2)");
  // The row carries the reason in its error: ENOTCONN for a volume that is mounted nowhere.
  EXPECT_EQ(rows[1].freeBytes.error, static_cast<platform::ErrorCode>(ENOTCONN));
  EXPECT_EQ(rows[2].letter, 'F');
  EXPECT_EQ(rows[2].driveType, platform::kDriveCdrom);
  // The disc is neither probed for a label nor measured.
  EXPECT_EQ(probed, (std::vector<std::string>{"/dev/sdb1", "/dev/sdb2"}));
}

TEST_F(LinuxShellTest, LinksGoToTheOpenerAsTheyAre) {
  auto s = shell();
  // The space, the ampersand and the quotes would each come out changed if the link were escaped
  // or passed through a shell.
  s.openLink("https://example.org/a b?x=1&y='2'");
  EXPECT_EQ(links, std::vector<std::string>{"https://example.org/a b?x=1&y='2'"});
}

// A letter with a colon, with or without one closing backslash, is a root, and a lower-case letter
// is raised: "d:\" gives D. Anything after the backslash makes it a path, which has no letter
// here.
TEST(LetterOfRootTest, OnlyDriveRootsAreLetters) {
  EXPECT_EQ(letterOfRoot("d:\\"), 'D');
  EXPECT_EQ(letterOfRoot("C:"), 'C');
  EXPECT_EQ(letterOfRoot("C:\\x"), std::nullopt);
  EXPECT_EQ(letterOfRoot("/mnt"), std::nullopt);
  EXPECT_EQ(letterOfRoot("1:\\"), std::nullopt);
  EXPECT_EQ(letterOfRoot(""), std::nullopt);
}

}  // namespace
}  // namespace linuxplatform
