// SPDX-License-Identifier: GPL-3.0-or-later
// A copy never overwrites or reads its own image: a restore onto a loop device backed by the
// image, onto a device whose file system holds the image, or onto a loop device backed by a file
// stored inside the image; and a save into a file system stored on its source. Each is refused
// before anything is unmounted or written, and the image keeps every byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "copyengine/prepare.h"
#include "linux_form_fixture.h"
#include "platform/device_io.h"
#include "support/cli_process.h"
#include "support/loop_device.h"
#include "support/pattern_bytes.h"
#include "support/scoped_env.h"

namespace linuxtests {
namespace {

namespace fs = std::filesystem;
using testsupport::LoopDevice;

const std::string kCli = SEKTORO_CLI_PATH;
const std::string kOwnImage = platform::ownMessage(platform::kErrorImageOnDevice);

// A loop device over a file the test chose (optionally only its first sizeLimit bytes), detached
// at the end, also when the test fails. Declared after what holds its file, so it goes first.
class AttachedLoop {
 public:
  explicit AttachedLoop(const std::string& file, std::uint64_t sizeLimit = 0) {
    std::vector<std::string> argv = {"losetup", "--find", "--show"};
    if (sizeLimit != 0) argv.insert(argv.end(), {"--sizelimit", std::to_string(sizeLimit)});
    argv.push_back(file);
    const testsupport::CommandResult attached = testsupport::runCommand(argv);
    path_ = attached.output.substr(0, attached.output.find('\n'));
    if (!attached.ok || path_.rfind("/dev/loop", 0) != 0) throw std::runtime_error("losetup could not attach " + file);
  }
  ~AttachedLoop() {
    if (!mountPoint_.empty()) testsupport::runCommand({"umount", mountPoint_});
    testsupport::runCommand({"losetup", "-d", path_});
  }
  AttachedLoop(const AttachedLoop&) = delete;
  AttachedLoop& operator=(const AttachedLoop&) = delete;
  [[nodiscard]] const std::string& path() const { return path_; }
  [[nodiscard]] std::string name() const { return path_.substr(5); }

  // An ext2 file system made on the device and mounted at point (an empty folder).
  void mountAt(const std::string& point) {
    if (!testsupport::runCommand({"mkfs.ext2", "-q", "-F", path_}).ok ||
        !testsupport::runCommand({"mount", path_, point}).ok) {
      throw std::runtime_error("cannot mount a file system on " + path_);
    }
    mountPoint_ = point;
  }

 private:
  std::string path_;
  std::string mountPoint_;
};

class ImageOnDeviceTest : public LinuxFormTest {
 protected:
  // The device name the listing gave the device of that kernel name.
  std::string listedDisk(const std::string& kernelName) {
    for (const auto& disk : naming.current().disks) {
      if (disk.name == kernelName) return "\\\\.\\PhysicalDrive" + std::to_string(disk.number);
    }
    ADD_FAILURE() << kernelName << " is not listed";
    return {};
  }
  // `sektoro-cli --yes --verify restore image target`: refused with the text of its own, and
  // neither the image nor the target changed. live: the image holds a mounted file system, which
  // may write to it by itself (a journal's commits); nothing reached it when the target is intact.
  void expectRestoreRefused(const std::string& image, const std::string& target, bool live = false) {
    const std::vector<std::uint8_t> imageBefore = live ? std::vector<std::uint8_t>{} : testsupport::fileContents(image);
    const std::vector<std::uint8_t> targetBefore = testsupport::fileContents(target);
    const testsupport::CliRun run = testsupport::runProcess({kCli, "--yes", "--verify", "restore", image, target});
    EXPECT_NE(run.code, 0) << run.error;
    EXPECT_NE(run.error.find(kOwnImage), std::string::npos) << run.error;
    EXPECT_EQ(run.error.find("completed successfully"), std::string::npos) << run.error;
    if (!live) {
      EXPECT_TRUE(testsupport::fileContents(image) == imageBefore) << "the image changed";
    }
    EXPECT_TRUE(testsupport::fileContents(target) == targetBefore) << "the target changed";
  }
};

TEST_F(ImageOnDeviceTest, ARestoreOntoALoopDeviceBackedByItsOwnImageIsRefused) {
  const testsupport::ScopedEnv sudo("SUDO_UID", nullptr);
  LoopDevice& self = makeLoop(8ull << 20);
  self.fillPattern(21);
  expectRestoreRefused(self.backingFile(), self.path());

  // The same through a partition of the loop device: its bytes are the image's too.
  LoopDevice& parted = makeLoop(16ull << 20);
  parted.partition("label: dos\n,8M,83\n");
  expectRestoreRefused(parted.backingFile(), parted.partitionPath(1));
}

// Loop devices nested in file systems: an image in a file system of the target, and a target
// backed by a file that lies in a file system stored inside the image.
TEST_F(ImageOnDeviceTest, NestedLoopDevicesAreFollowedDownToTheImage) {
  const testsupport::ScopedEnv sudo("SUDO_UID", nullptr);
  for (const char* type : {"ext2", "ext4"}) {
    SCOPED_TRACE(type);
    LoopDevice& outer = makeLoop(32ull << 20);
    outer.makeFileSystem(outer.path(), type, "SEKNEST");
    const std::string mounted = outer.mount(outer.path());
    const std::string inner = mounted + "/inner.raw";
    testsupport::writeFile(inner, testsupport::patternBytes(22, 4ull << 20));
    // The image in a file system of the target.
    expectRestoreRefused(inner, outer.path());

    // The outer image onto a loop device over the inner file: writing it writes into the image.
    const AttachedLoop nested(inner);
    allowedDevices.insert(nested.name());
    expectRestoreRefused(outer.backingFile(), nested.path(), true);
  }
}

// Apart means apart: an image beside the target's backing file, on the same file system, and an
// image in a file system on one partition restored onto another partition of the same disk, are
// restored as any other.
TEST_F(ImageOnDeviceTest, AnImageApartFromTheTargetIsRestored) {
  const testsupport::ScopedEnv sudo("SUDO_UID", nullptr);
  LoopDevice& target = makeLoop(8ull << 20);
  const std::string beside = target.folder() + "/beside.raw";
  LoopDevice& disk = makeLoop(32ull << 20);
  disk.partition("label: dos\n,16M,83\n,8M,83\n");
  disk.makeFileSystem(disk.partitionPath(1), "ext2", "SEKAPART");
  const std::string inFirst = disk.mount(disk.partitionPath(1)) + "/second.raw";

  const struct {
    std::string image;
    std::string target;
    std::uint64_t bytes;
  } cases[] = {{beside, target.path(), target.size()}, {inFirst, disk.partitionPath(2), 8ull << 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.image + " onto " + c.target);
    const std::vector<std::uint8_t> bytes = testsupport::patternBytes(23, c.bytes);
    testsupport::writeFile(c.image, bytes);
    const testsupport::CliRun run = testsupport::runProcess({kCli, "--yes", "--verify", "restore", c.image, c.target});
    EXPECT_EQ(run.code, 0) << run.error;
    EXPECT_TRUE(testsupport::fileContents(c.target) == bytes) << "the target does not hold the image";
  }
}

// A save whose image would be made in a file system stored on its source, directly or in a file
// system of a loop device over a file on it, is refused before a byte is copied.
TEST_F(ImageOnDeviceTest, ASaveIntoAFileSystemOnItsOwnSourceIsRefused) {
  const testsupport::ScopedEnv sudo("SUDO_UID", nullptr);
  LoopDevice& source = makeLoop(64ull << 20);
  source.makeFileSystem(source.path(), "ext2", "SEKSRC");
  const std::string mounted = source.mount(source.path());
  testsupport::writeFile(mounted + "/carrier.raw", std::vector<std::uint8_t>(16u << 20, 0));
  fs::create_directory(mounted + "/inner");
  AttachedLoop carrier(mounted + "/carrier.raw");
  carrier.mountAt(mounted + "/inner");
  createAndShow();
  form->refresh0.Click();

  for (const std::string& image : {mounted + "/saved.raw", mounted + "/inner/saved.raw"}) {
    SCOPED_TRACE(image);
    copyengine::Prepared prepared =
        copyengine::prepareFileSave(guarded, copyengine::CopyKind::Save, listedDisk(source.name()), {512, 2048}, image);
    EXPECT_FALSE(prepared.job.has_value());
    EXPECT_EQ(prepared.outcome.code, platform::kErrorImageOnDevice);
    EXPECT_EQ(testsupport::fileContents(image).size(), 0u) << "nothing was copied";
  }
  // The carrier's own device is another: a save of it into the source's file system is not its own.
  copyengine::Prepared apart = copyengine::prepareFileSave(
      guarded, copyengine::CopyKind::Save, listedDisk(carrier.name()), {512, 2048}, mounted + "/apart.raw");
  EXPECT_TRUE(apart.job.has_value()) << apart.outcome.code;
}

}  // namespace
}  // namespace linuxtests
