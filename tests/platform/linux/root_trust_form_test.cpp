// SPDX-License-Identifier: GPL-3.0-or-later
// What root may be led to write, tried as an attacker would: names planted where the window will
// create its files, devices held by another process or mounted in another mount namespace, swap
// space in a file, and more loop devices than disk numbers. Each case checks that nothing was
// written outside the target the user chose.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "linux_form_fixture.h"
#include "platform/device_io.h"
#include "support/holder_process.h"
#include "support/pattern_bytes.h"
#include "support/scoped_env.h"

namespace linuxtests {
namespace {

namespace fs = std::filesystem;
using testsupport::LoopDevice;
using testsupport::ScopedEnv;

constexpr const char* kCompleted = "Clone process completed successfully.";

class RootTrustTest : public LinuxFormTest {
 protected:
  // A save of source to name on page 0, the name given as Save As gives it; the boxes shown.
  std::vector<std::string> save(LoopDevice& source, const std::string& name, bool verify) {
    dialogs.shown.clear();
    form->TabControl1.userSelect(0);
    form->refresh0.Click();
    const int row = diskRow(form->drive0, source);
    EXPECT_GE(row, 0);
    form->drive0.userPick(row);
    form->image0.Text = name;
    form->CheckBox2.Checked = verify;
    EXPECT_TRUE(form->start0.Enabled.get());
    form->start0.Click();
    waitForJobEnd();
    return dialogs.texts();
  }
  // A restore of image onto the disk target, or onto its volume of that kernel name; the boxes
  // shown.
  std::vector<std::string> restore(const std::string& image, LoopDevice& target, bool verify,
                                   const std::string& volume = {}) {
    dialogs.shown.clear();
    form->TabControl1.userSelect(1);
    form->refresh1.Click();
    dialogs.fileAnswers.push_back(image);
    browseImage();
    const int row = volume.empty() ? diskRow(form->drive1, target) : volumeRow(form->drive1, volume);
    EXPECT_GE(row, 0);
    form->drive1.userPick(row);
    form->CheckBox2.Checked = verify;
    dialogs.answers.clear();
    dialogs.answers.push_back(platform::MsgResult::Yes);
    EXPECT_TRUE(form->start1.Enabled.get());
    form->start1.Click();
    waitForJobEnd();
    return dialogs.texts();
  }
};

// A name planted where the image or its checksum file will be made is never followed: not to a
// file, not to a device, not where a dangling link points. The job says so and writes nothing
// there; an image made is the user's own and only theirs to read.
TEST_F(RootTrustTest, FilesAreCreatedAndNeverFollowed) {
  LoopDevice& source = makeLoop(8ull << 20);
  source.fillPattern(3);
  LoopDevice& victim = makeLoop(8ull << 20);
  victim.fillPattern(5);
  const std::string folder = source.folder();
  const std::string victimFile = folder + "/victim.bin";
  const std::vector<std::uint8_t> precious(5000, 0x42);
  // The user who asked for root: the file goes to them.
  const ScopedEnv pkexec("PKEXEC_UID", nullptr);
  const ScopedEnv sudo("SUDO_UID", "65534");
  // The images are made with that user's rights: in a folder of theirs.
  ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
  createAndShow();

  enum class Plant { Dangling, ToFile, ToDevice };
  const struct {
    const char* what;
    Plant plant;
    bool sidecar;  // planted at IMAGE.sha256, Verify ticked; else at the image's own name
  } cases[] = {
      {"image: a dangling link", Plant::Dangling, false},    {"image: a link to a file", Plant::ToFile, false},
      {"image: a link to a device", Plant::ToDevice, false}, {"sidecar: a dangling link", Plant::Dangling, true},
      {"sidecar: a link to a file", Plant::ToFile, true},    {"sidecar: a link to a device", Plant::ToDevice, true},
  };
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::writeFile(victimFile, precious);
    const std::string image = folder + "/image" + std::to_string(++round) + ".dskraw";
    const std::string planted = c.sidecar ? image + ".sha256" : image;
    const std::string pointsTo = c.plant == Plant::Dangling ? folder + "/made-by-root" + std::to_string(round)
                                 : c.plant == Plant::ToFile ? victimFile
                                                            : victim.path();
    fs::create_symlink(pointsTo, planted);

    const std::vector<std::string> texts = save(source, image, c.sidecar);
    ASSERT_EQ(texts.size(), 1u);
    if (c.sidecar) {
      EXPECT_EQ(texts[0].rfind("The checksum file " + planted + " was not written", 0), 0u) << texts[0];
      EXPECT_EQ(testsupport::fileContents(image), source.contents()) << "the image itself is whole";
    } else {
      EXPECT_EQ(texts[0], "File name exists!");
    }
    EXPECT_TRUE(fs::is_symlink(planted)) << "the planted link was replaced";
    EXPECT_FALSE(fs::exists(folder + "/made-by-root" + std::to_string(round)));
    EXPECT_EQ(testsupport::fileContents(victimFile), precious);
    EXPECT_EQ(victim.contents(), testsupport::patternBytes(5, victim.size()));
  }

  // A name nobody planted: made anew, 0600, the user's.
  const std::string fresh = folder + "/fresh.dskraw";
  EXPECT_EQ(save(source, fresh, true), std::vector<std::string>{kCompleted});
  for (const std::string& made : {fresh, fresh + ".sha256"}) {
    struct stat info {};
    ASSERT_EQ(::lstat(made.c_str(), &info), 0) << made;
    EXPECT_TRUE(S_ISREG(info.st_mode)) << made;
    EXPECT_EQ(info.st_mode & 07777, 0600u) << made;
    EXPECT_EQ(info.st_uid, 65534u) << made;
  }
  EXPECT_TRUE(refused.empty());
}

// A pipe named IMAGE.sha256 beside the image would never answer a read: it is passed over, the
// restore neither hangs nor fails, and the target holds the image.
TEST_F(RootTrustTest, AChecksumFileThatIsAPipeIsPassedOverBeforeTheTargetIsTouched) {
  LoopDevice& target = makeLoop(8ull << 20);
  target.fillPattern(1);
  const std::string image = target.folder() + "/image.dskraw";
  const auto bytes = testsupport::patternBytes(9, target.size());
  testsupport::writeFile(image, bytes);
  ASSERT_EQ(::mkfifo((image + ".sha256").c_str(), 0600), 0);
  createAndShow();
  EXPECT_EQ(restore(image, target, true), std::vector<std::string>{kCompleted});
  EXPECT_EQ(target.contents(), bytes);
}

// Something this process cannot unmount holds the target, or a partition of it: an exclusive
// open in another process, or a mount in another mount namespace. The restore is refused before
// anything is unmounted, and not one block of the image reaches the medium.
TEST_F(RootTrustTest, AHolderOutsideThisProcessIsRefusedBeforeAnyUnmount) {
  const struct {
    const char* what;
    bool mountHere;  // the first partition mounted in this namespace, to be unmounted by the job
    std::function<std::vector<std::string>(LoopDevice&)> holder;
  } cases[] = {
      {"a partition held exclusively by another process", true,
       [](LoopDevice& disk) { return testsupport::HolderProcess::exclusive(disk.partitionPath(2)); }},
      {"the whole disk held exclusively by another process", false,
       [](LoopDevice& disk) { return testsupport::HolderProcess::exclusive(disk.path()); }},
      {"a partition mounted only in another mount namespace", true,
       [](LoopDevice& disk) {
         const std::string point = disk.folder() + "/elsewhere";
         fs::create_directories(point);
         return testsupport::HolderProcess::mountedElsewhere(disk.partitionPath(2), point);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LoopDevice& disk = makeLoop(64ull << 20);
    disk.partition("label: dos\n,32M,83\n,,83\n");
    disk.makeFileSystem(disk.partitionPath(1), "ext4", "SEKHERE");
    disk.makeFileSystem(disk.partitionPath(2), "ext4", "SEKTHERE");
    const std::string mountedHere = c.mountHere ? disk.mount(disk.partitionPath(1)) : std::string();
    const std::string image = disk.folder() + "/image.dskraw";
    const auto bytes = testsupport::patternBytes(17, disk.size());
    testsupport::writeFile(image, bytes);
    testsupport::HolderProcess holder(c.holder(disk));
    ASSERT_TRUE(holder.ready());
    if (!windows) createAndShow();

    const std::vector<std::string> texts = restore(image, disk, false);
    ASSERT_TRUE(holder.stillHolds()) << "the holder let go during the job: the test proves nothing";
    EXPECT_EQ(texts, std::vector<std::string>{platform::ownMessage(platform::kErrorVolumeInUse)});
    if (c.mountHere) {
      EXPECT_TRUE(LoopDevice::isMounted(mountedHere)) << "a volume was unmounted before the refusal";
    }
    EXPECT_EQ(blocksReached(bytes, testsupport::fileContents(disk.backingFile())), 0u);
  }
}

// A volume mounted by hand below a system folder (/var/tmp here, a stick in a home folder alike) is
// no part of the running system: a restore takes it off and writes, as onto any mounted volume; in
// use, it is refused with the system's text and the mount point it is about, and nothing written.
TEST_F(RootTrustTest, AVolumeMountedByHandBelowVarTmpIsAMountedVolumeLikeAnyOther) {
  const struct {
    const char* what;
    bool wholeDisk;
    bool inUse;  // a process has its working folder on the volume
  } cases[] = {
      {"onto the volume", false, false},
      {"onto the disk", true, false},
      {"onto the volume, in use", false, true},
      {"onto the disk, in use", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LoopDevice& disk = makeLoop(32ull << 20);
    disk.partition("label: dos\n,16M,83\n,,83\n");
    disk.makeFileSystem(disk.partitionPath(1), "ext4", "SEKVARTMP");
    const std::string mounted = disk.mount(disk.partitionPath(1), "/var/tmp");
    const std::uint64_t start = 1ull << 20;  // the first partition's offset
    const auto bytes = testsupport::patternBytes(29, c.wholeDisk ? disk.size() : 16ull << 20);
    const std::string image = disk.folder() + "/image.dskraw";
    testsupport::writeFile(image, bytes);
    std::optional<testsupport::HolderProcess> user;
    if (c.inUse) {
      user.emplace(std::vector<std::string>{"sh", "-c", "cd " + mounted + " && echo ready && exec cat >/dev/null"});
      ASSERT_TRUE(user->ready());
    }
    if (!windows) createAndShow();

    const std::vector<std::string> texts =
        restore(image, disk, false, c.wholeDisk ? std::string() : disk.partitionName(1));
    if (c.inUse) {
      ASSERT_EQ(texts.size(), 1u);
      EXPECT_EQ(texts[0].rfind(std::strerror(EBUSY), 0), 0u) << texts[0];
      EXPECT_NE(texts[0].find(mounted), std::string::npos) << texts[0];
      EXPECT_TRUE(LoopDevice::isMounted(mounted));
      EXPECT_EQ(blocksReached(bytes, testsupport::fileContents(disk.backingFile())), 0u);
      continue;
    }
    EXPECT_EQ(texts, std::vector<std::string>{kCompleted});
    EXPECT_FALSE(LoopDevice::isMounted(mounted));
    const auto medium = disk.contents();
    const auto from = medium.begin() + static_cast<std::ptrdiff_t>(c.wholeDisk ? 0 : start);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), from)) << "the target differs from the image";
  }
}

// Swap space in a file on a partition of the target: the system stands on that disk.
TEST_F(RootTrustTest, ASwapFileOnAPartitionOfTheTargetIsRefused) {
  LoopDevice& disk = makeLoop(64ull << 20);
  disk.partition("label: dos\n,,83\n");
  disk.makeFileSystem(disk.partitionPath(1), "ext4", "SEKSWAP");
  const std::string mounted = disk.mount(disk.partitionPath(1));
  const std::string swapFile = mounted + "/swapfile";
  testsupport::writeFile(swapFile, std::vector<std::uint8_t>(16u << 20, 0));
  ASSERT_EQ(::chmod(swapFile.c_str(), 0600), 0);
  disk.swapOn(swapFile);
  const std::string image = disk.folder() + "/image.dskraw";
  const auto bytes = testsupport::patternBytes(23, disk.size());
  testsupport::writeFile(image, bytes);
  createAndShow();

  const std::vector<std::string> texts = restore(image, disk, false);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].rfind("This disk holds the running system", 0), 0u) << texts[0];
  EXPECT_TRUE(LoopDevice::isMounted(mounted));
  EXPECT_TRUE(LoopDevice::swapsTo(swapFile));
  EXPECT_EQ(blocksReached(bytes, testsupport::fileContents(disk.backingFile())), 0u);
}

// Twelve loop devices and more: every one is listed, the machine's own disks come before them,
// and a restore onto a disk numbered past 9 writes that disk and no other.
TEST_F(RootTrustTest, ManyLoopDevicesAreAllListedAfterTheRealDisksAndDiskTwelveIsNotDiskOne) {
  std::vector<LoopDevice*> made;
  for (int i = 0; i < 12; ++i) {
    made.push_back(&makeLoop(4ull << 20));
    made.back()->fillPattern(static_cast<std::uint32_t>(100 + i));
  }
  createAndShow();
  const auto inventory = naming.current();
  int lowestLoop = 1 << 30;
  int highestReal = -1;
  for (const auto& disk : inventory.disks) {
    const bool loop = disk.name.rfind("loop", 0) == 0;
    if (loop) lowestLoop = std::min(lowestLoop, disk.number);
    if (!loop) {
      highestReal = std::max(highestReal, disk.number);
      // Listed wherever it can be read at all (a sandbox may keep the machine's own disk closed).
      const int fd = ::open(("/dev/" + disk.name).c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) continue;
      ::close(fd);
      EXPECT_GE(rowStartingWith(form->drive1, "PhysicalDrive" + std::to_string(disk.number) + "   "), 0)
          << disk.name << " is not listed";
    }
  }
  EXPECT_LT(highestReal, lowestLoop) << "a loop device took a number before a real disk";
  LoopDevice* far = nullptr;
  for (LoopDevice* loop : made) {
    EXPECT_GE(diskRow(form->drive1, *loop), 0) << loop->name() << " is not listed";
    if (diskNumberOf(*loop) >= 10) far = loop;
  }
  ASSERT_NE(far, nullptr) << "no test disk was numbered 10 or more";

  const std::string image = far->folder() + "/image.dskraw";
  const auto bytes = testsupport::patternBytes(31, far->size());
  testsupport::writeFile(image, bytes);
  EXPECT_EQ(restore(image, *far, false), std::vector<std::string>{kCompleted});
  EXPECT_EQ(far->contents(), bytes);
  for (std::size_t i = 0; i < made.size(); ++i) {
    if (made[i] == far) continue;
    EXPECT_EQ(made[i]->contents(), testsupport::patternBytes(static_cast<std::uint32_t>(100 + i), made[i]->size()))
        << made[i]->name();
  }
}

}  // namespace
}  // namespace linuxtests
