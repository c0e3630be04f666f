// SPDX-License-Identifier: GPL-3.0-or-later
// sektoro-cli run as a process on loop devices the tests make themselves: the real program, the
// real Linux platform, its exit codes and what it says on standard error.
#include "support/cli_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/loop_device.h"
#include "support/pattern_bytes.h"
#include "support/temp_dir.h"

namespace {

using testsupport::ChildProcess;
using testsupport::CliRun;
using testsupport::LoopDevice;
using testsupport::runProcess;
using testsupport::TempDir;

const std::string kCli = SEKTORO_CLI_PATH;

class CliProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = testsupport::loopDevicesUnavailable(); !why.empty()) GTEST_SKIP() << why;
  }
};

// The listed object of a device path in `list --json`, or null.
nlohmann::json listedRow(const std::string& path) {
  const CliRun list = runProcess({kCli, "list", "--json"});
  EXPECT_EQ(list.code, 0) << list.error;
  const nlohmann::json rows = nlohmann::json::parse(list.output);
  for (const nlohmann::json& row : rows) {
    if (row.at("path") == path) return row;
  }
  return nullptr;
}

std::uint64_t fileSize(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  return error ? 0 : size;
}

// A tmpfs of the test's own, unmounted at the end also when the test fails.
class Tmpfs {
 public:
  Tmpfs(const std::string& where, const std::string& size) : where_(where) {
    std::filesystem::create_directories(where_);
    mounted_ = ::mount("tmpfs", where_.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
  }
  ~Tmpfs() {
    if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
  }
  Tmpfs(const Tmpfs&) = delete;
  Tmpfs& operator=(const Tmpfs&) = delete;
  [[nodiscard]] bool mounted() const { return mounted_; }

 private:
  std::string where_;
  bool mounted_ = false;
};

TEST_F(CliProcessTest, SaveAndRestoreAreByteExactOnBothSectorSizes) {
  for (const std::uint32_t sectorSize : {512U, 4096U}) {
    SCOPED_TRACE("sector size " + std::to_string(sectorSize));
    // An odd number of sectors: the last sector is copied like every other.
    const std::uint64_t size = (std::uint64_t{8} << 20) + 3 * sectorSize;
    LoopDevice source(size, sectorSize);
    LoopDevice target(size, sectorSize);
    source.fillPattern(sectorSize);
    const std::string image = source.folder() + "/saved.dskraw";

    // The source by its device path, the target by the name the listing gives it.
    const CliRun save = runProcess({kCli, "save", source.path(), image});
    ASSERT_EQ(save.code, 0) << save.error;
    EXPECT_NE(save.error.find("Clone process completed successfully."), std::string::npos) << save.error;
    EXPECT_EQ(testsupport::fileContents(image), testsupport::patternBytes(sectorSize, size));

    const nlohmann::json row = listedRow(target.path());
    ASSERT_FALSE(row.is_null()) << target.path() << " is not listed";
    EXPECT_EQ(row.at("sectorSize"), sectorSize);
    EXPECT_EQ(row.at("totalSectors"), size / sectorSize);
    const CliRun restore = runProcess({kCli, "--quiet", "restore", image, row.at("name").get<std::string>()});
    ASSERT_EQ(restore.code, 0) << restore.error;
    EXPECT_EQ(target.contents(), testsupport::patternBytes(sectorSize, size));
  }
}

TEST_F(CliProcessTest, ARestoreOntoAMountedVolumeTakesItOfflineAndWritesEveryByte) {
  LoopDevice disk(32 << 20);
  disk.partition("label: dos\n,16M,83\n");
  disk.makeFileSystem(disk.partitionPath(1), "ext4", "SEKCLI");
  const std::string mounted = disk.mount(disk.partitionPath(1));
  const nlohmann::json row = listedRow(disk.partitionPath(1));
  ASSERT_FALSE(row.is_null()) << disk.partitionPath(1) << " is not listed";
  EXPECT_EQ(row.at("kind"), "volume");
  EXPECT_EQ(row.at("label"), "SEKCLI (" + disk.partitionName(1) + ")");
  const std::uint64_t bytes = row.at("bytes").get<std::uint64_t>();

  const TempDir folder;
  const std::string image = folder.file("volume.dskraw");
  const std::vector<std::uint8_t> pattern = testsupport::patternBytes(11, bytes);
  testsupport::writeFile(image, pattern);
  // The volume by its letter, as the window shows it.
  const CliRun restore = runProcess({kCli, "restore", image, row.at("name").get<std::string>()});
  ASSERT_EQ(restore.code, 0) << restore.error;
  EXPECT_FALSE(LoopDevice::isMounted(mounted));
  std::ifstream written(disk.partitionPath(1), std::ios::binary);
  std::vector<std::uint8_t> now(bytes);
  written.read(reinterpret_cast<char*>(now.data()), static_cast<std::streamsize>(now.size()));
  EXPECT_EQ(now, pattern);
}

TEST_F(CliProcessTest, ListJsonHoldsTheTestsOwnDevicesWithTheirFigures) {
  LoopDevice disk(4 << 20, 4096);
  const nlohmann::json row = listedRow(disk.path());
  ASSERT_FALSE(row.is_null()) << disk.path() << " is not listed";
  EXPECT_EQ(row.at("kind"), "disk");
  EXPECT_EQ(row.at("name").get<std::string>().rfind("PhysicalDrive", 0), 0U);
  EXPECT_EQ(row.at("sectorSize"), 4096);
  EXPECT_EQ(row.at("totalSectors"), 1024);
  EXPECT_EQ(row.at("bytes"), 4 << 20);
  for (const char* key : {"row", "label", "sizeGB", "freeGB", "freeSectors", "freeBytes", "id"}) {
    EXPECT_TRUE(row.contains(key)) << key;
  }
}

TEST_F(CliProcessTest, AQuestionWithoutATerminalAndWithoutYesIsARefusalThatWritesNothing) {
  LoopDevice target(4 << 20);
  target.fillPattern(7);
  const TempDir folder;
  const std::string image = folder.file("small.dskraw");
  std::ofstream(image, std::ios::binary) << std::string(1 << 20, 'x');

  const CliRun refused = runProcess({kCli, "restore", image, target.path()});
  EXPECT_EQ(refused.code, 1);
  EXPECT_NE(refused.error.find("The Source is smaller than Destination!"), std::string::npos) << refused.error;
  EXPECT_NE(refused.error.find("--yes"), std::string::npos) << refused.error;
  EXPECT_EQ(target.contents(), testsupport::patternBytes(7, 4 << 20));

  // --yes answers it: the image's bytes go on, the rest of the target stays but for its last MiB,
  // which a disk restore zeroes (a GPT's backup lies there).
  const CliRun answered = runProcess({kCli, "--yes", "restore", image, target.path()});
  ASSERT_EQ(answered.code, 0) << answered.error;
  const std::vector<std::uint8_t> now = target.contents();
  EXPECT_EQ(std::vector<std::uint8_t>(now.begin(), now.begin() + (1 << 20)), std::vector<std::uint8_t>(1 << 20, 'x'));
  const std::vector<std::uint8_t> pattern = testsupport::patternBytes(7, 4 << 20);
  EXPECT_TRUE(std::equal(now.begin() + (1 << 20), now.begin() + (3 << 20), pattern.begin() + (1 << 20)));
  EXPECT_TRUE(std::all_of(now.begin() + (3 << 20), now.end(), [](std::uint8_t b) { return b == 0; }));
}

// Ctrl+C, and a terminal that went away (a dropped ssh session), cancel the job between its
// chunks; neither ends the process mid-write.
TEST_F(CliProcessTest, CtrlCOrAClosedTerminalMidCopyCancelsWithExitCodeThree) {
  for (const int signal : {SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal == SIGINT ? "SIGINT" : "SIGHUP");
    LoopDevice source(std::uint64_t{512} << 20);
    const std::string image = source.folder() + "/cancelled.dskraw";
    ChildProcess cli({kCli, "save", source.path(), image});
    // Held still at its first tenth, so the signal lands mid-copy whatever the machine's speed.
    ASSERT_TRUE(cli.waitForError([](const std::string& text) { return text.find("10%") != std::string::npos; }))
        << cli.error();
    cli.signal(SIGSTOP);
    cli.signal(signal);
    cli.signal(SIGCONT);
    EXPECT_EQ(cli.wait(), 3) << cli.error();
    EXPECT_NE(cli.error().find("Cancelled."), std::string::npos) << cli.error();
    EXPECT_EQ(cli.error().find("completed successfully"), std::string::npos) << cli.error();
    EXPECT_LT(fileSize(image), source.size());
  }
}

// A reader that goes away (`sektoro-cli list | head -c 1`) costs the output, not the process:
// it ends by itself, not by SIGPIPE.
TEST_F(CliProcessTest, AReaderThatWentAwayDoesNotKillTheProcess) {
  LoopDevice disk(4 << 20);
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  ::close(out[0]);  // nobody will read
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    const int devNull = ::open("/dev/null", O_WRONLY);
    ::dup2(devNull, STDERR_FILENO);
    ::execl(kCli.c_str(), kCli.c_str(), "list", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_TRUE(WIFEXITED(status));
}

// A label is whatever bytes its file system holds: not UTF-8, or with control characters in it.
// The JSON stays valid (U+FFFD in its place) and the table shows the control bytes escaped.
TEST_F(CliProcessTest, ALabelOfAnyBytesKeepsTheListingReadable) {
  LoopDevice disk(8 << 20);
  disk.makeFileSystem(disk.path(), "ext4", "SEK");
  ASSERT_TRUE(testsupport::runCommand({"e2label", disk.path(), "\xff\xfe\x1b[31mX"}).ok);
  const CliRun json = runProcess({kCli, "list", "--json"});
  ASSERT_EQ(json.code, 0) << json.error;
  const nlohmann::json rows = nlohmann::json::parse(json.output);
  bool seen = false;
  for (const nlohmann::json& row : rows) {
    if (row.at("path") != disk.path() || row.at("kind") != "volume") continue;
    seen = true;
    const std::string label = row.at("label").get<std::string>();
    EXPECT_EQ(label.rfind("\xef\xbf\xbd\xef\xbf\xbd\x1b[31mX", 0), 0u) << label;
  }
  EXPECT_TRUE(seen) << disk.path() << " is not listed";

  const CliRun table = runProcess({kCli, "list"});
  ASSERT_EQ(table.code, 0) << table.error;
  EXPECT_EQ(table.output.find('\x1b'), std::string::npos) << "an escape sequence reached the terminal";
  EXPECT_NE(table.output.find("\\x1b[31mX"), std::string::npos) << table.output;
}

TEST_F(CliProcessTest, AFullDestinationFailsWithExitCodeOneAndTheSystemsText) {
  LoopDevice source(std::uint64_t{900} << 20);
  const TempDir folder;
  // Just over 1 GB: the window's free-space check lets a source under 1 GB through.
  const Tmpfs small(folder.file("small"), "1100m");
  ASSERT_TRUE(small.mounted());
  const std::string image = folder.file("small/full.dskraw");
  ChildProcess cli({kCli, "save", source.path(), image});
  ASSERT_TRUE(cli.waitForError([](const std::string& text) { return text.find("Saving") != std::string::npos; }))
      << cli.error();
  // While the copy is held still, something else takes the rest of the room.
  cli.signal(SIGSTOP);
  {
    std::ofstream filler(folder.file("small/filler"), std::ios::binary);
    const std::string block(1 << 20, '\0');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
    }
  }
  cli.signal(SIGCONT);
  EXPECT_EQ(cli.wait(), 1) << cli.error();
  EXPECT_NE(cli.error().find("No space left on device"), std::string::npos) << cli.error();
  EXPECT_EQ(cli.error().find("completed successfully"), std::string::npos) << cli.error();
}

TEST_F(CliProcessTest, AVerifiedSaveLeavesAChecksumThatSha256sumAccepts) {
  const std::uint64_t size = (std::uint64_t{4} << 20) + 4096;
  LoopDevice source(size, 4096);
  source.fillPattern(21);
  const std::string image = source.folder() + "/verified.dskraw";
  const CliRun save = runProcess({kCli, "--verify", "save", source.path(), image});
  ASSERT_EQ(save.code, 0) << save.error;
  EXPECT_NE(save.error.find("Verified"), std::string::npos) << save.error;
  EXPECT_EQ(testsupport::fileContents(image), testsupport::patternBytes(21, size));
  const CliRun check =
      runProcess({"/usr/bin/bash", "-c", "cd \"$0\" && sha256sum -c verified.dskraw.sha256", source.folder()});
  EXPECT_EQ(check.code, 0) << check.output << check.error;
}

TEST_F(CliProcessTest, AnImageChangedBetweenItsWriteAndTheReadBackEndsWithFour) {
  const std::uint64_t size = std::uint64_t{128} << 20;
  LoopDevice source(size, 512);
  const std::string image = source.folder() + "/changed.dskraw";
  ChildProcess cli({kCli, "--verify", "save", source.path(), image});
  // Held still while the read-back is at its first tenth: the last sector is yet to be read.
  ASSERT_TRUE(cli.waitForError([](const std::string& text) {
    return text.find("Verifying:  10%") != std::string::npos;
  })) << cli.error();
  cli.signal(SIGSTOP);
  {
    std::fstream file(image, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(static_cast<std::streamoff>(size - 512));
    file.write("changed", 7);
  }
  cli.signal(SIGCONT);
  EXPECT_EQ(cli.wait(), 4) << cli.error();
  EXPECT_NE(cli.error().find("sector " + std::to_string(size / 512 - 1) + " "), std::string::npos) << cli.error();
  EXPECT_EQ(cli.error().find("completed successfully"), std::string::npos) << cli.error();
  EXPECT_FALSE(std::filesystem::exists(image + ".sha256"));
}

TEST_F(CliProcessTest, ANameNoListingShowsIsRefusedBeforeAnythingIsOpened) {
  const TempDir folder;
  const std::string image = folder.file("none.dskraw");
  // A regular file is no device, whatever its path says.
  std::ofstream(folder.file("not-a-device")) << "x";
  for (const std::string& name : {std::string("PhysicalDrive99"), folder.file("not-a-device"), std::string("B:")}) {
    const CliRun run = runProcess({kCli, "save", name, image});
    EXPECT_EQ(run.code, 1) << name;
    EXPECT_NE(run.error.find("is no volume, disk or optical drive listed now"), std::string::npos) << run.error;
  }
  EXPECT_FALSE(std::filesystem::exists(image));
}

}  // namespace
