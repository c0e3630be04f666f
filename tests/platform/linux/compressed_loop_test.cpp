// SPDX-License-Identifier: GPL-3.0-or-later
// Compressed and sparse images on the real Linux platform, over loop devices the tests make: each
// format restored onto a disk (read back with Verify), a damaged one failing, a .dskraw.zst save
// that zstd turns back into the disk with a checksum file sha256sum accepts, and a raw save that
// takes the room of its data only.
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "linux_form_fixture.h"
#include "support/compressed_bytes.h"

namespace linuxtests {
namespace {

using testsupport::LoopDevice;

constexpr const char* kCompleted = "Clone process completed successfully.";
constexpr std::uint64_t kMiB = 1 << 20;

// Writes bytes at offset through the device itself.
void writeAt(const LoopDevice& loop, std::uint64_t offset, const std::vector<std::uint8_t>& bytes) {
  std::fstream device(loop.path(), std::ios::in | std::ios::out | std::ios::binary);
  device.seekp(static_cast<std::streamoff>(offset));
  device.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A disk's bytes as a disk holds them: data, zeros, data.
std::vector<std::uint8_t> diskBytes(std::uint32_t seed, std::uint64_t size) {
  std::vector<std::uint8_t> bytes = testsupport::patternBytes(seed, size);
  std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(size / 4),
            bytes.begin() + static_cast<std::ptrdiff_t>(size / 2), 0);
  return bytes;
}

// Every format onto the same disk, with Verify ticked: the disk holds the image, read back equal.
// A truncated one fails and is never reported as a success.
TEST_F(LinuxFormTest, EachCompressedFormatIsRestoredOntoADisk) {
  const std::uint64_t size = 8 * kMiB;
  LoopDevice& loop = makeLoop(size);
  const std::vector<std::uint8_t> image = diskBytes(21, size);
  createAndShow();
  form->CheckBox2.Checked = true;
  for (const testsupport::Compression& c : testsupport::compressions()) {
    SCOPED_TRACE(c.name);
    dialogs.shown.clear();
    loop.fillPattern(3);  // what was there before
    const std::string path = loop.folder() + "/image";
    const std::vector<std::uint8_t> compressed = testsupport::compressedWith(c.command, image);
    testsupport::writeFile(path, compressed);
    ASSERT_TRUE(chooseDiskRestore(loop, path));
    EXPECT_EQ(form->imagesizebyte1.Caption.get(),
              c.sizeKnown ? std::to_string(size) : std::string("unknown (") + c.format + ")");
    form->start1.Click();
    waitForJobEnd();
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{kCompleted});
    EXPECT_TRUE(loop.contents() == image);

    dialogs.shown.clear();
    const auto cut = static_cast<std::ptrdiff_t>(3 * compressed.size() / 4);
    testsupport::writeFile(path, std::vector<std::uint8_t>(compressed.begin(), compressed.begin() + cut));
    // Damage the measure meets is said at Browse, and Start is not offered; damage further on
    // fails the job.
    if (chooseDiskRestore(loop, path)) {
      dialogs.answers.push_back(platform::MsgResult::Yes);  // to a size question, where one comes
      form->start1.Click();
      if (form->jobrunning) waitForJobEnd();
    }
    const std::vector<std::string> said = dialogs.texts();
    EXPECT_TRUE(std::find(said.begin(), said.end(), kCompleted) == said.end());
    ASSERT_FALSE(said.empty());
    EXPECT_NE(said.back().find(c.format), std::string::npos) << said.back();
  }
}

// A save named .dskraw.zst, verified: zstd gives back the disk's bytes, and the checksum file
// beside it is the file's, as sha256sum -c checks it.
TEST_F(LinuxFormTest, ACompressedSaveIsTheDiskAndItsChecksumFileChecksTheFile) {
  const std::uint64_t size = 16 * kMiB + 512 * 3;
  LoopDevice& loop = makeLoop(size);
  writeAt(loop, 0, diskBytes(22, size));
  createAndShow();
  ASSERT_TRUE(pickDisk(form->drive0, loop));
  dialogs.fileAnswers.push_back(loop.folder() + "/saved.dskraw.zst");
  form->saveas0.Click();
  EXPECT_EQ(form->image0.Text.get(), loop.folder() + "/saved.dskraw.zst");
  form->CheckBox2.Checked = true;
  form->start0.Click();
  waitForJobEnd();
  EXPECT_EQ(dialogs.texts(), std::vector<std::string>{kCompleted});
  const std::string in = "cd '" + loop.folder() + "' && ";
  EXPECT_EQ(std::system((in + "zstd -q -dc saved.dskraw.zst | cmp -s - " + loop.path()).c_str()), 0);
  EXPECT_EQ(std::system((in + "sha256sum --status -c saved.dskraw.zst.sha256").c_str()), 0);
  // The frame says how large the disk was.
  const testsupport::CommandResult listed =
      testsupport::runCommand({"zstd", "-lv", loop.folder() + "/saved.dskraw.zst"});
  EXPECT_NE(listed.output.find(std::to_string(size)), std::string::npos) << listed.output;
}

// A raw save of a disk that is mostly zeros: the file reads as the disk, but its zero blocks are
// holes, so it takes about the room of its data.
TEST_F(LinuxFormTest, ARawSaveTakesTheRoomOfItsDataOnly) {
  const std::uint64_t size = 64 * kMiB;
  LoopDevice& loop = makeLoop(size);
  writeAt(loop, 0, testsupport::patternBytes(23, 3 * kMiB));
  writeAt(loop, 40 * kMiB + 512, testsupport::patternBytes(24, kMiB));
  writeAt(loop, size - kMiB, testsupport::patternBytes(25, kMiB));
  createAndShow();
  ASSERT_TRUE(pickDisk(form->drive0, loop));
  dialogs.fileAnswers.push_back(loop.folder() + "/sparse");
  form->saveas0.Click();
  form->CheckBox2.Checked = true;
  form->start0.Click();
  waitForJobEnd();
  EXPECT_EQ(dialogs.texts(), std::vector<std::string>{kCompleted});
  const std::string saved = loop.folder() + "/sparse.dskraw";
  EXPECT_TRUE(testsupport::fileContents(saved) == loop.contents());
  struct stat info {};
  ASSERT_EQ(::stat(saved.c_str(), &info), 0);
  EXPECT_EQ(static_cast<std::uint64_t>(info.st_size), size);
  // 5 MiB of data in blocks of 4 MiB: at most four blocks written (the first, the one that holds
  // the data at 40 MiB and the one after it, the last) and no more.
  const auto used = static_cast<std::uint64_t>(info.st_blocks) * 512;
  EXPECT_LE(used, 16 * kMiB) << "the zeros took room";
  EXPECT_GE(used, 5 * kMiB);
}

}  // namespace
}  // namespace linuxtests
