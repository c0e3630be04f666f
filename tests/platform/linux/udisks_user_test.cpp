// SPDX-License-Identifier: GPL-3.0-or-later
// The window and the command line run as an unprivileged user, who reaches loop devices only
// through udisks2 (on a private system bus, with polkit allowing that user): what they write is
// the user's own, a mounted volume is unmounted through udisks2, and a device another process holds
// exclusively is not written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "linux_form_fixture.h"
#include "platform/device_io.h"
#include "platform/linux/access/udisks_client.h"
#include "support/holder_process.h"
#include "support/loop_device.h"
#include "support/scoped_env.h"
#include "support/udisks_stack.h"
#include "ui/faqja1.h"

namespace {

using testsupport::LoopDevice;
using testsupport::UdisksStack;

// The message boxes the user's window showed, in order.
std::vector<std::string> boxes(const std::string& output) {
  std::vector<std::string> shown;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("BOX: ", 0) == 0) shown.push_back(line.substr(5));
  }
  return shown;
}

void writeUserReadableFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  testsupport::writeFile(path, bytes);
  ::chmod(path.c_str(), 0644);
}

class UdisksUserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const std::string& why : {testsupport::loopDevicesUnavailable(), UdisksStack::unavailable()}) {
      if (!why.empty()) GTEST_SKIP() << why;
    }
    stack = std::make_unique<UdisksStack>(polkit());
  }

  [[nodiscard]] virtual UdisksStack::Polkit polkit() const { return UdisksStack::Polkit::AllowsUser; }

  // The programs the user runs, where the user can reach them.
  std::string window() { return stack->reachable(SEKTORO_USER_WINDOW_PATH); }
  std::string cli() { return stack->reachable(SEKTORO_CLI_PATH); }

  LoopDevice& makeLoop(std::uint64_t size) {
    loops.push_back(std::make_unique<LoopDevice>(size));
    return *loops.back();
  }

  // The file's owner, or -1 when it is not there.
  static long ownerOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<long>(info.st_uid) : -1;
  }

  std::unique_ptr<UdisksStack> stack;
  std::vector<std::unique_ptr<LoopDevice>> loops;  // gone before the stack
};

TEST_F(UdisksUserTest, SaveAsTheUserGivesAByteIdenticalImageTheUserOwns) {
  LoopDevice& loop = makeLoop(16ull << 20);
  loop.fillPattern(3);
  ASSERT_TRUE(stack->waitForDevice(loop.path()));
  // The user may not open the device alone: whatever is read comes through udisks2.
  ASSERT_FALSE(stack->runAsUser({"dd", "if=" + loop.path(), "of=/dev/null", "count=1", "status=none"}).ok);

  const std::string base = stack->userFolder() + "/saved";
  const auto run = stack->runAsUser({window(), "save", loop.name(), base});
  ASSERT_TRUE(run.ok) << run.output;
  EXPECT_EQ(boxes(run.output), std::vector<std::string>{faqja1::kCompleted});
  EXPECT_EQ(ownerOf(base + ".dskraw"), static_cast<long>(stack->uid()));
  EXPECT_TRUE(testsupport::fileContents(base + ".dskraw") == loop.contents()) << "the image differs from the device";
}

// Mounted by hand below /var/tmp: a mounted volume like any other, not the running system's.
TEST_F(UdisksUserTest, RestoreOntoAMountedVolumeUnmountsItThroughUdisksAndWritesItExactly) {
  LoopDevice& loop = makeLoop(32ull << 20);
  loop.partition("label: dos\n,8M,83\n,,83\n");
  loop.makeFileSystem(loop.partitionPath(1), "ext4", "SEKUSER");
  const std::string mounted = loop.mount(loop.partitionPath(1), "/var/tmp");
  ASSERT_TRUE(stack->waitForDevice(loop.partitionPath(1)));
  const auto before = loop.contents();
  const std::uint64_t start = 1ull << 20;  // the first partition's offset
  const auto image = testsupport::patternBytes(8, 8ull << 20);
  const std::string imagePath = stack->userFolder() + "/volume.dskraw";
  writeUserReadableFile(imagePath, image);

  const auto run = stack->runAsUser({window(), "restore", imagePath, loop.partitionName(1)});
  ASSERT_TRUE(run.ok) << run.output;
  EXPECT_EQ(boxes(run.output), std::vector<std::string>{faqja1::kCompleted});
  EXPECT_FALSE(LoopDevice::isMounted(mounted));
  const auto after = testsupport::fileContents(loop.backingFile());
  ASSERT_EQ(after.size(), before.size());
  const auto at = [&](std::uint64_t offset) { return after.begin() + static_cast<std::ptrdiff_t>(offset); };
  EXPECT_TRUE(std::equal(image.begin(), image.end(), at(start))) << "the volume differs from the image";
  // Nothing outside the volume was touched.
  EXPECT_TRUE(std::equal(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(start), after.begin()));
  EXPECT_TRUE(std::equal(before.begin() + static_cast<std::ptrdiff_t>(start + image.size()), before.end(),
                         at(start + image.size())));
}

// A verified restore reads the disk back past the page cache: that descriptor comes through
// udisks2 too.
TEST_F(UdisksUserTest, VerifiedRestoreOntoAWholeDiskAsTheUserWritesAndReadsItBack) {
  LoopDevice& loop = makeLoop(16ull << 20);
  ASSERT_TRUE(stack->waitForDevice(loop.path()));
  const auto image = testsupport::patternBytes(12, loop.size());
  const std::string imagePath = stack->userFolder() + "/whole.dskraw";
  writeUserReadableFile(imagePath, image);

  const auto run = stack->runAsUser({window(), "restore", imagePath, loop.name(), "verify"});
  ASSERT_TRUE(run.ok) << run.output;
  EXPECT_EQ(boxes(run.output), std::vector<std::string>{faqja1::kCompleted});
  EXPECT_TRUE(loop.contents() == image) << "the disk differs from the image";
}

TEST_F(UdisksUserTest, ADiskAnotherProcessHoldsExclusivelyIsNotWritten) {
  LoopDevice& loop = makeLoop(16ull << 20);
  loop.fillPattern(4);
  ASSERT_TRUE(stack->waitForDevice(loop.path()));
  const auto before = loop.contents();
  const std::string imagePath = stack->userFolder() + "/disk.dskraw";
  writeUserReadableFile(imagePath, testsupport::patternBytes(9, loop.size()));
  const int holder = ::open(loop.path().c_str(), O_RDONLY | O_EXCL | O_CLOEXEC);
  ASSERT_GE(holder, 0);

  const auto run = stack->runAsUser({window(), "restore", imagePath, loop.name()});
  ::close(holder);
  ASSERT_TRUE(run.ok) << run.output;
  const auto shown = boxes(run.output);
  ASSERT_EQ(shown.size(), 1u) << run.output;
  EXPECT_EQ(shown[0], platform::ownMessage(platform::kErrorVolumeInUse));
  EXPECT_TRUE(loop.contents() == before) << "the held disk was written";
}

// Something udisks2 cannot unmount for the user holds a partition (another process's exclusive
// open, a mount in another mount namespace): the same refusal as root's, found through udisks2
// before anything is unmounted, and not one block of the image written.
TEST_F(UdisksUserTest, AHolderOutsideIsRefusedBeforeAnyUnmount) {
  const struct {
    const char* what;
    std::function<std::vector<std::string>(LoopDevice&)> holder;
  } cases[] = {
      {"a partition held exclusively by another process",
       [](LoopDevice& disk) { return testsupport::HolderProcess::exclusive(disk.partitionPath(2)); }},
      {"a partition mounted only in another mount namespace",
       [](LoopDevice& disk) {
         const std::string point = disk.folder() + "/elsewhere";
         std::filesystem::create_directories(point);
         return testsupport::HolderProcess::mountedElsewhere(disk.partitionPath(2), point);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LoopDevice& disk = makeLoop(32ull << 20);
    disk.partition("label: dos\n,16M,83\n,,83\n");
    disk.makeFileSystem(disk.partitionPath(1), "ext4", "SEKHERE");
    disk.makeFileSystem(disk.partitionPath(2), "ext4", "SEKTHERE");
    const std::string mountedHere = disk.mount(disk.partitionPath(1));
    ASSERT_TRUE(stack->waitForDevice(disk.partitionPath(2)));
    const auto bytes = testsupport::patternBytes(17, disk.size());
    const std::string imagePath = stack->userFolder() + "/held.dskraw";
    writeUserReadableFile(imagePath, bytes);
    testsupport::HolderProcess holder(c.holder(disk));
    ASSERT_TRUE(holder.ready());

    const auto run = stack->runAsUser({window(), "restore", imagePath, disk.name()});
    ASSERT_TRUE(holder.stillHolds()) << "the holder let go during the job: the test proves nothing";
    ASSERT_TRUE(run.ok) << run.output;
    EXPECT_EQ(boxes(run.output), std::vector<std::string>{platform::ownMessage(platform::kErrorVolumeInUse)});
    EXPECT_TRUE(LoopDevice::isMounted(mountedHere)) << "a volume was unmounted before the refusal";
    EXPECT_EQ(linuxtests::blocksReached(bytes, testsupport::fileContents(disk.backingFile())), 0u);
  }
}

// A read-back reaches the medium: a descriptor asked of udisks2 with O_DIRECT is direct, whether
// the daemon set the flag or the client had to.
TEST_F(UdisksUserTest, ADescriptorAskedForDirectIOIsDirect) {
  LoopDevice& loop = makeLoop(8ull << 20);
  ASSERT_TRUE(stack->waitForDevice(loop.path()));
  const testsupport::ScopedEnv bus("DBUS_SYSTEM_BUS_ADDRESS", stack->busAddress().c_str());
  for (const char* access : {"r", "rw"}) {
    const auto opened = linuxplatform::udisksOpenDevice(loop.path(), access, O_DIRECT);
    ASSERT_TRUE(opened.ok()) << access << ": " << opened.error;
    EXPECT_NE(::fcntl(opened.value, F_GETFL) & O_DIRECT, 0) << access;
    ::close(opened.value);
  }
}

TEST_F(UdisksUserTest, CommandLineSaveAsTheUserReadsThroughUdisks) {
  LoopDevice& loop = makeLoop(8ull << 20);
  loop.fillPattern(6);
  ASSERT_TRUE(stack->waitForDevice(loop.path()));
  const std::string imagePath = stack->userFolder() + "/cli.dskraw";

  const auto run = stack->runAsUser({cli(), "--quiet", "save", loop.path(), imagePath});
  ASSERT_TRUE(run.ok) << run.output;
  EXPECT_EQ(ownerOf(imagePath), static_cast<long>(stack->uid()));
  EXPECT_TRUE(testsupport::fileContents(imagePath) == loop.contents()) << "the image differs from the device";
}

// Listing asks nobody: the user's own look at sysfs and udev's database shows the disk and its
// labelled volume, device it cannot read as it is.
TEST_F(UdisksUserTest, CommandLineListAsTheUserShowsTheDiskAndItsVolumeWithItsLabel) {
  LoopDevice& loop = makeLoop(32ull << 20);
  loop.partition("label: dos\n,8M,83\n");
  loop.makeFileSystem(loop.partitionPath(1), "ext4", "SEKLISTED");
  ASSERT_TRUE(stack->waitForDevice(loop.partitionPath(1)));
  // udev sees the new file system when its watch on the device fires, some time after mkfs: a
  // change event now, as that watch would send, and its entry is written before this returns.
  ASSERT_TRUE(testsupport::runCommand({"udevadm", "trigger", "--action=change", "--settle", loop.partitionPath(1)}).ok);

  const auto run = stack->runAsUser({cli(), "list"});
  ASSERT_TRUE(run.ok) << run.output;
  EXPECT_NE(run.output.find(" " + loop.path() + " "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("SEKLISTED (" + loop.partitionName(1) + ")"), std::string::npos) << run.output;
}

// No polkit rule grants the test user anything, and no agent can ask for a password: the refusal
// says that the system's policy did not allow it and how to go on, not a bare "Permission denied".
class UdisksUnauthorizedTest : public UdisksUserTest {
 protected:
  [[nodiscard]] UdisksStack::Polkit polkit() const override { return UdisksStack::Polkit::NoRule; }
};

TEST_F(UdisksUnauthorizedTest, ARestoreThePolicyRefusesSaysSoAndWritesNothing) {
  LoopDevice& loop = makeLoop(8ull << 20);
  loop.fillPattern(5);
  ASSERT_TRUE(stack->waitForDevice(loop.path()));
  const auto before = loop.contents();
  const std::string imagePath = stack->userFolder() + "/refused.dskraw";
  writeUserReadableFile(imagePath, testsupport::patternBytes(8, loop.size()));

  const auto run = stack->runAsUser({window(), "restore", imagePath, loop.name()});
  ASSERT_TRUE(run.ok) << run.output;
  EXPECT_EQ(boxes(run.output), std::vector<std::string>{platform::ownMessage(platform::kErrorNotAuthorized)});
  const auto cli = stack->runAsUser({this->cli(), "--yes", "restore", imagePath, loop.path()});
  EXPECT_FALSE(cli.ok);
  EXPECT_TRUE(loop.contents() == before) << "the disk was written";
}

#ifdef SEKTORO_PROGRAM_PATH
// The program run by a user whom udisks2 answers opens its window as that user: nothing asks for
// root first.
TEST_F(UdisksUserTest, TheProgramOpensItsWindowAsTheUser) {
  const std::string picture = stack->userFolder() + "/window.png";
  const auto run = stack->runAsUser({"env", "QT_QPA_PLATFORM=offscreen", "SEKTORO_SMOKE_SCREENSHOT=" + picture,
                                     "timeout", "120", stack->reachable(SEKTORO_PROGRAM_PATH)});
  ASSERT_TRUE(run.ok) << run.output;
  EXPECT_NE(run.output.find("SHOWN Sektoro "), std::string::npos) << run.output;
  EXPECT_EQ(ownerOf(picture), static_cast<long>(stack->uid()));
}
#endif

}  // namespace
