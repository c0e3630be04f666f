// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on the real Linux platform over loop devices the tests make: what the lists
// show, a save, a restore over a mounted partition, and a destination too small.
#include <sys/statvfs.h>

#include <cstring>
#include <fstream>

#include "linux_form_fixture.h"

namespace linuxtests {
namespace {

using testsupport::LoopDevice;

constexpr const char* kCompleted = "Clone process completed successfully.";

// A device of the test's own that the lists do not show fails the test: a skip would hide a
// listing that lost it.
TEST_F(LinuxFormTest, LoopDevicesOf512And4096ByteSectorsAreListedWithTheirTrueFigures) {
  LoopDevice& small = makeLoop(48ull << 20, 512);
  LoopDevice& big = makeLoop((64ull << 20) + 4096 * 3, 4096);
  createAndShow();

  struct Expect {
    LoopDevice* loop;
    std::uint64_t sectorSize;
  };
  for (const Expect& e : {Expect{&small, 512}, Expect{&big, 4096}}) {
    SCOPED_TRACE(e.loop->name());
    const int row = diskRow(form->drive0, *e.loop);
    REQUIRE_ROW(row, e.loop->name());
    EXPECT_EQ(form->drive0.Items[row], "PhysicalDrive" + std::to_string(diskNumberOf(*e.loop)) + "   0 GB");
    EXPECT_EQ(form->drive1.Items[row], form->drive0.Items[row]);
    form->drive0.userPick(row);
    EXPECT_EQ(form->bytepersector0.Caption.get(), std::to_string(e.sectorSize));
    EXPECT_EQ(form->sectors0.Caption.get(), std::to_string(e.loop->size() / e.sectorSize));
    EXPECT_EQ(form->sizeinbytes0.Caption.get(), std::to_string(e.loop->size()));
    EXPECT_EQ(form->drivesize0.Caption.get(), "0");
  }
  // Listing opens for reading only.
  EXPECT_TRUE(guarded.writeOpens().empty());
}

TEST_F(LinuxFormTest, PartitionsAppearAsLetteredVolumesWithLabelsAndFreeSpaceWhenMounted) {
  // Sparse: a 2 GiB file system costs only what mkfs writes.
  LoopDevice& loop = makeLoop(2500ull << 20);
  loop.partition("label: dos\n,2G,83\n,,83\n");
  loop.makeFileSystem(loop.partitionPath(1), "ext4", "SEKBIG");
  loop.makeFileSystem(loop.partitionPath(2), "vfat", "SEKFAT");
  const std::string mounted = loop.mount(loop.partitionPath(1));
  createAndShow();

  const int first = volumeRow(form->drive0, loop.partitionName(1));
  const int second = volumeRow(form->drive0, loop.partitionName(2));
  REQUIRE_ROW(first, loop.partitionName(1));
  REQUIRE_ROW(second, loop.partitionName(2));
  const char letter1 = letterOf(loop.partitionName(1));
  const char letter2 = letterOf(loop.partitionName(2));
  EXPECT_EQ(form->drive0.Items[first], std::string(1, letter1) + ":  SEKBIG (" + loop.partitionName(1) + ")");
  EXPECT_EQ(form->drive0.Items[second], std::string(1, letter2) + ":  SEKFAT (" + loop.partitionName(2) + ")");
  // The partitioned device itself is a disk row, not a volume.
  EXPECT_GE(diskRow(form->drive0, loop), 0);

  struct statvfs info {};
  ASSERT_EQ(::statvfs(mounted.c_str(), &info), 0);
  const std::uint64_t freeGb = static_cast<std::uint64_t>(info.f_bfree) * info.f_frsize >> 30;
  ASSERT_GE(freeGb, 1u);
  form->drive0.userPick(first);
  EXPECT_EQ(form->freespace0.Caption.get(), std::to_string(freeGb));
  EXPECT_EQ(form->bytepersector0.Caption.get(), "512");
  EXPECT_EQ(form->sizeinbytes0.Caption.get(), std::to_string(2ull << 30));
  EXPECT_EQ(form->drivesize0.Caption.get(), "2");
  // Not mounted: no free space to show.
  form->drive0.userPick(second);
  EXPECT_EQ(form->freespace0.Caption.get(), "0");
  EXPECT_EQ(form->sizeinbytes0.Caption.get(), std::to_string((2500ull << 20) - (2ull << 30) - (1ull << 20)));
}

TEST_F(LinuxFormTest, SaveOfALoopDeviceGivesAByteIdenticalImage) {
  LoopDevice& loop = makeLoop(64ull << 20);
  loop.fillPattern(7);
  createAndShow();
  ASSERT_TRUE(pickDisk(form->drive0, loop)) << loop.name() << " is not among the rows";

  const std::string chosen = loop.folder() + "/saved";
  dialogs.fileAnswers.push_back(chosen);
  form->saveas0.Click();
  ASSERT_EQ(form->image0.Text.get(), chosen + ".dskraw");
  ASSERT_TRUE(form->start0.Enabled.get());
  form->start0.Click();
  waitForJobEnd();

  EXPECT_EQ(dialogs.texts(), std::vector<std::string>{kCompleted});
  const auto image = testsupport::fileContents(chosen + ".dskraw");
  ASSERT_EQ(image.size(), loop.size());
  EXPECT_TRUE(image == loop.contents()) << "the image differs from the device";
  // The source was only read; the image was the one thing written.
  for (const auto& w : guarded.writeOpens()) EXPECT_EQ(w.name, chosen + ".dskraw");
  EXPECT_TRUE(resolver.written.empty());
}

TEST_F(LinuxFormTest, RestoreOntoADiskWithAMountedPartitionUnmountsItAndWritesTheImageExactly) {
  LoopDevice& loop = makeLoop(64ull << 20);
  loop.partition("label: dos\n,32M,83\n");
  loop.makeFileSystem(loop.partitionPath(1), "ext4", "SEKMOUNTED");
  const std::string mounted = loop.mount(loop.partitionPath(1));
  const std::string imagePath = loop.folder() + "/image.dskraw";
  {
    const auto bytes = testsupport::patternBytes(11, loop.size());
    testsupport::writeFile(imagePath, bytes);
  }
  createAndShow();
  form->TabControl1.userSelect(1);
  ASSERT_TRUE(pickDisk(form->drive1, loop)) << loop.name() << " is not among the rows";
  dialogs.fileAnswers.push_back(imagePath);
  browseImage();
  ASSERT_EQ(form->imagesizebyte1.Caption.get(), std::to_string(loop.size()));
  ASSERT_TRUE(form->start1.Enabled.get());
  form->start1.Click();  // same size: no question
  waitForJobEnd();

  EXPECT_EQ(dialogs.texts(), std::vector<std::string>{kCompleted});
  EXPECT_FALSE(LoopDevice::isMounted(mounted));
  EXPECT_TRUE(loop.contents() == testsupport::fileContents(imagePath)) << "the device differs from the image";
  // The disk and its partition (to take it offline) were the only devices opened for writing.
  EXPECT_EQ(std::set<std::string>(resolver.written.begin(), resolver.written.end()),
            (std::set<std::string>{loop.name(), loop.partitionName(1)}));
}

TEST_F(LinuxFormTest, RestoreOntoAMountedVolumeUnmountsItAndWritesOnlyThatVolume) {
  LoopDevice& loop = makeLoop(64ull << 20);
  loop.partition("label: dos\n,16M,83\n,,83\n");
  loop.makeFileSystem(loop.partitionPath(1), "ext4", "SEKTARGET");
  loop.makeFileSystem(loop.partitionPath(2), "ext4", "SEKKEEP");
  const std::string target = loop.mount(loop.partitionPath(1));
  const std::string kept = loop.mount(loop.partitionPath(2));
  const auto before = loop.contents();
  const std::uint64_t start = 1ull << 20;  // the first partition's offset
  const std::uint64_t length = 16ull << 20;
  const std::string imagePath = loop.folder() + "/volume.dskraw";
  const auto image = testsupport::patternBytes(5, length);
  testsupport::writeFile(imagePath, image);
  createAndShow();
  form->TabControl1.userSelect(1);
  const int row = volumeRow(form->drive1, loop.partitionName(1));
  REQUIRE_ROW(row, loop.partitionName(1));
  form->drive1.userPick(row);
  ASSERT_EQ(form->sizeinbytes1.Caption.get(), std::to_string(length));
  dialogs.fileAnswers.push_back(imagePath);
  browseImage();
  form->start1.Click();
  waitForJobEnd();

  EXPECT_EQ(dialogs.texts(), std::vector<std::string>{kCompleted});
  EXPECT_FALSE(LoopDevice::isMounted(target));
  EXPECT_TRUE(LoopDevice::isMounted(kept));
  const auto expectRestored = [&](const std::vector<std::uint8_t>& after, const char* seen) {
    SCOPED_TRACE(seen);
    ASSERT_EQ(after.size(), before.size());
    // The volume holds the image; every byte outside it is as it was.
    EXPECT_TRUE(std::equal(image.begin(), image.end(), after.begin() + static_cast<std::ptrdiff_t>(start)));
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(start), after.begin()));
    EXPECT_TRUE(std::equal(before.begin() + static_cast<std::ptrdiff_t>(start + length), before.end(),
                           after.begin() + static_cast<std::ptrdiff_t>(start + length)));
  };
  expectRestored(testsupport::fileContents(loop.backingFile()), "on the medium");

  // A save of the whole disk now reads what the volume was given, not what the disk's own cache
  // held from before.
  form->TabControl1.userSelect(0);
  const int disk = diskRow(form->drive0, loop);
  REQUIRE_ROW(disk, loop.name());
  form->drive0.userPick(disk);
  const std::string saved = loop.folder() + "/whole";
  dialogs.fileAnswers.push_back(saved);
  form->saveas0.Click();
  form->start0.Click();
  waitForJobEnd();
  expectRestored(testsupport::fileContents(saved + ".dskraw"), "in a save of the whole disk");
  EXPECT_EQ(std::set<std::string>(resolver.written.begin(), resolver.written.end()),
            std::set<std::string>{loop.partitionName(1)});
}

TEST_F(LinuxFormTest, RestoreOntoAVolumeThatCannotBeUnmountedWritesNothingAndSaysWhy) {
  LoopDevice& loop = makeLoop(32ull << 20);
  loop.partition("label: dos\n,16M,83\n");
  loop.makeFileSystem(loop.partitionPath(1), "ext4", "SEKBUSY");
  const std::string target = loop.mount(loop.partitionPath(1));
  const std::string imagePath = loop.folder() + "/busy.dskraw";
  const auto image = testsupport::patternBytes(9, 16ull << 20);
  testsupport::writeFile(imagePath, image);
  {
    // A file open on the volume keeps it busy: it cannot be unmounted. (Some kernels refuse
    // writes to a mounted device themselves; the outcome must be the same on every kernel.)
    std::ofstream busy(target + "/open-file");
    busy << "in use";
    busy.flush();
    createAndShow();
    form->TabControl1.userSelect(1);
    const int row = volumeRow(form->drive1, loop.partitionName(1));
    REQUIRE_ROW(row, loop.partitionName(1));
    form->drive1.userPick(row);
    dialogs.fileAnswers.push_back(imagePath);
    browseImage();
    form->start1.Click();
    waitForJobEnd();

    const std::vector<std::string> texts = dialogs.texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].rfind(std::strerror(EBUSY), 0), 0u) << texts[0];
    EXPECT_TRUE(LoopDevice::isMounted(target));
    // Not one block of the image reached the medium under the live file system. (The live file
    // system itself may write to its volume meanwhile, so the medium is not compared as a whole.)
    const auto medium = testsupport::fileContents(loop.backingFile());
    constexpr std::size_t kBlock = 4096;
    constexpr std::size_t kStart = 1u << 20;  // the partition's offset
    std::size_t reached = 0;
    for (std::size_t at = 0; at + kBlock <= image.size() && kStart + at + kBlock <= medium.size(); at += kBlock) {
      if (std::equal(image.begin() + static_cast<std::ptrdiff_t>(at),
                     image.begin() + static_cast<std::ptrdiff_t>(at + kBlock),
                     medium.begin() + static_cast<std::ptrdiff_t>(kStart + at))) {
        ++reached;
      }
    }
    EXPECT_EQ(reached, 0u);
  }
}

// Swap in use is the running system's, like its root file system (which a test cannot move onto
// a device of its own): neither the disk nor the swap volume is written, and the disk's other
// volume is not unmounted on the way to the refusal.
TEST_F(LinuxFormTest, RestoreOntoADiskOrVolumeTheSystemSwapsToIsRefusedBeforeAnythingIsUnmounted) {
  LoopDevice& loop = makeLoop(64ull << 20);
  loop.partition("label: dos\n,32M,83\n,,82\n");
  loop.makeFileSystem(loop.partitionPath(1), "ext4", "SEKSYSTEM");
  const std::string mounted = loop.mount(loop.partitionPath(1));
  loop.swapOn(loop.partitionPath(2));
  const std::string imagePath = loop.folder() + "/image.dskraw";
  const auto image = testsupport::patternBytes(13, loop.size());
  testsupport::writeFile(imagePath, image);
  const std::string refusal =
      "This disk holds the running system (its root file system or swap space) and cannot be overwritten while "
      "it runs. Nothing was written.";
  createAndShow();
  form->TabControl1.userSelect(1);
  dialogs.fileAnswers.push_back(imagePath);
  browseImage();

  const int disk = diskRow(form->drive1, loop);
  REQUIRE_ROW(disk, loop.name());
  form->drive1.userPick(disk);
  ASSERT_TRUE(form->start1.Enabled.get());
  form->start1.Click();  // same size: no question
  waitForJobEnd();
  EXPECT_EQ(dialogs.texts(), std::vector<std::string>{refusal});
  EXPECT_TRUE(LoopDevice::isMounted(mounted)) << "a volume was unmounted before the refusal";
  EXPECT_TRUE(LoopDevice::swapsTo(loop.partitionPath(2)));

  // The swap volume alone, as the next job of the same window.
  dialogs.shown.clear();
  form->refresh1.Click();
  const int volume = volumeRow(form->drive1, loop.partitionName(2));
  REQUIRE_ROW(volume, loop.partitionName(2));
  form->drive1.userPick(volume);
  dialogs.fileAnswers.push_back(imagePath);  // the refusal reset the page
  browseImage();
  ASSERT_TRUE(form->start1.Enabled.get());
  dialogs.answers.push_back(platform::MsgResult::Yes);  // the image is bigger than the volume: go on
  form->start1.Click();
  waitForJobEnd();
  ASSERT_EQ(dialogs.texts().size(), 2u);
  // The volume's refusal says what of the running system it holds.
  EXPECT_EQ(dialogs.texts()[1],
            "This disk holds the running system (it holds swap space of the running system) and cannot be "
            "overwritten while it runs. Nothing was written.");
  EXPECT_TRUE(LoopDevice::swapsTo(loop.partitionPath(2)));

  // Not one block of the image reached the medium (the swap and the file system may have
  // written there themselves meanwhile, so the medium is not compared as a whole).
  EXPECT_EQ(blocksReached(image, testsupport::fileContents(loop.backingFile())), 0u);
}

TEST_F(LinuxFormTest, SaveIntoAFileSystemTooSmallEndsWithTheSystemsTextForAFullDisk) {
  LoopDevice& source = makeLoop(64ull << 20);
  source.fillPattern(3);
  LoopDevice& small = makeLoop(8ull << 20);
  small.makeFileSystem(small.path(), "ext4", "SEKSMALL");
  const std::string mounted = small.mount(small.path());
  folders.push_back(mounted);
  createAndShow();
  const int row = diskRow(form->drive0, source);
  REQUIRE_ROW(row, source.name());
  form->drive0.userPick(row);
  // Save As refuses a destination with less than the source's whole GB free (0 here, as both are
  // below 1 GB); a file system that fills during the copy is what this is about, so the file is
  // named directly, as Save As would have written it.
  form->image0.Text = mounted + "/full.dskraw";
  ASSERT_TRUE(form->start0.Enabled.get());
  form->start0.Click();
  waitForJobEnd();

  const std::vector<std::string> texts = dialogs.texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].rfind(std::strerror(ENOSPC), 0), 0u) << texts[0];
  EXPECT_EQ(std::find(texts.begin(), texts.end(), kCompleted), texts.end());
  EXPECT_EQ(dialogs.shown.front().caption, "Sektoro");
}

}  // namespace
}  // namespace linuxtests
