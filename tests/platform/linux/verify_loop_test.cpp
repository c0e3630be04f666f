// SPDX-License-Identifier: GPL-3.0-or-later
// Verify on the real Linux platform over loop devices the tests make: a saved image's checksum
// file passes sha256sum -c, and a restore's read-back reaches the device itself, not the pages
// the copy left in the cache (the device's own read counter grows by the copied length).
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "linux_form_fixture.h"

namespace linuxtests {
namespace {

using testsupport::LoopDevice;

constexpr const char* kCompleted = "Clone process completed successfully.";

// Sectors of 512 bytes read from the device so far (the third figure of /sys/block/NAME/stat).
std::uint64_t sectorsRead(const std::string& kernelName) {
  std::ifstream stat("/sys/block/" + kernelName + "/stat");
  std::uint64_t reads = 0, merged = 0, sectors = 0;
  stat >> reads >> merged >> sectors;
  return sectors;
}

TEST_F(LinuxFormTest, SavedImageWithVerifyHasAChecksumFileThatSha256sumAccepts) {
  LoopDevice& loop = makeLoop((16ull << 20) + 512 * 7);  // not a whole number of read-back pieces
  loop.fillPattern(5);
  createAndShow();
  ASSERT_TRUE(pickDisk(form->drive0, loop)) << loop.name() << " is not among the rows";
  const std::string chosen = loop.folder() + "/verified";
  dialogs.fileAnswers.push_back(chosen);
  form->saveas0.Click();
  form->CheckBox2.Checked = true;
  form->start0.Click();
  waitForJobEnd();

  EXPECT_EQ(dialogs.texts(), std::vector<std::string>{kCompleted});
  EXPECT_TRUE(testsupport::fileContents(chosen + ".dskraw") == loop.contents());
  const std::string check = "cd '" + loop.folder() + "' && sha256sum --status -c verified.dskraw.sha256";
  EXPECT_EQ(std::system(check.c_str()), 0);
  // The checksum file is for the image, and a changed image fails it.
  {
    std::fstream image(chosen + ".dskraw", std::ios::in | std::ios::out | std::ios::binary);
    image.seekp(4096);
    image.put('\x7f');
  }
  EXPECT_NE(std::system((check + " 2>/dev/null").c_str()), 0);
}

TEST_F(LinuxFormTest, RestoreWithVerifyReadsTheDeviceBackAndWithoutItDoesNot) {
  const std::uint64_t size = 24ull << 20;
  LoopDevice& loop = makeLoop(size);
  const std::string imagePath = loop.folder() + "/image.dskraw";
  {
    const auto bytes = testsupport::patternBytes(13, size);
    testsupport::writeFile(imagePath, bytes);
  }
  createAndShow();
  for (const bool verify : {true, false}) {
    SCOPED_TRACE(verify ? "Verify ticked" : "Verify clear");
    dialogs.shown.clear();
    ASSERT_TRUE(chooseDiskRestore(loop, imagePath)) << loop.name() << " and " << imagePath;
    form->CheckBox2.Checked = verify;
    const std::uint64_t before = sectorsRead(loop.name());
    form->start1.Click();
    waitForJobEnd();
    const std::uint64_t read = sectorsRead(loop.name()) - before;

    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{kCompleted});
    EXPECT_TRUE(loop.contents() == testsupport::fileContents(imagePath));
    // Every copied sector came from the device again; without Verify hardly any did.
    if (verify) {
      EXPECT_GE(read, size / 512);
    } else {
      EXPECT_LT(read, size / 512 / 4);
    }
    EXPECT_TRUE(testsupport::fileContents(imagePath + ".sha256").empty());  // a restore writes none
  }
}

}  // namespace
}  // namespace linuxtests
