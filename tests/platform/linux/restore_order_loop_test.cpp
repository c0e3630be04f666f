// SPDX-License-Identifier: GPL-3.0-or-later
// A disk restore on loop devices the test makes: the disk's first and last MiB are zeroed before
// the body and the image's first MiB goes out last, so a completed restore ends with the image
// and a blank last MiB, and a cancelled one leaves both ends blank: no old partition table over
// new data, no new one over half-written partitions.
#include <fstream>
#include <string>
#include <vector>

#include "linux_form_fixture.h"
#include "support/run_gate.h"

namespace linuxtests {
namespace {

using testsupport::LoopDevice;

constexpr std::uint64_t kMiB = 1 << 20;
constexpr const char* kCompleted = "Clone process completed successfully.";

std::vector<std::uint8_t> slice(const std::vector<std::uint8_t>& bytes, std::uint64_t from, std::uint64_t count) {
  return {bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(from + count)};
}

TEST_F(LinuxFormTest, ADiskRestoreZeroesBothEndsAndWritesTheImagesStartLast) {
  const std::uint64_t diskBytes = 8 * kMiB;
  const std::uint64_t imageBytes = 3 * kMiB;
  LoopDevice& loop = makeLoop(diskBytes);
  const std::string imagePath = loop.folder() + "/image.dskraw";
  const auto image = testsupport::patternBytes(13, imageBytes);
  testsupport::writeFile(imagePath, image);
  createAndShow();

  for (const bool cancel : {true, false}) {
    SCOPED_TRACE(cancel ? "cancelled in the body" : "completed");
    loop.fillPattern(3);  // an old disk, its partition tables at both ends
    const auto old = loop.contents();
    dialogs.shown.clear();
    ASSERT_TRUE(chooseDiskRestore(loop, imagePath)) << loop.name() << " and " << imagePath;
    dialogs.answers = {platform::MsgResult::Yes};  // the image is smaller than the disk
    {
      testsupport::RunGate gate(form->thread1);
      form->start1.Click();
      if (cancel) {
        // Well into the body: 40 chunks of 80 sectors, past the first MiB.
        gate.allow(39);
        testsupport::serveUntil(application, [&gate]() { return gate.calls() >= 40; });
        dialogs.answers = {platform::MsgResult::Yes};
        form->cancel1.Click();
      }
      gate.open();
      waitForJobEnd();
    }
    const auto now = loop.contents();
    const std::vector<std::uint8_t> blank(kMiB, 0);
    EXPECT_TRUE(slice(now, diskBytes - kMiB, kMiB) == blank) << "the last MiB (a GPT's backup) is zeroed";
    EXPECT_TRUE(slice(now, imageBytes, diskBytes - kMiB - imageBytes) ==
                slice(old, imageBytes, diskBytes - kMiB - imageBytes))
        << "nothing else past the image is written";
    if (cancel) {
      EXPECT_NE(dialogs.texts().back(), kCompleted);
      EXPECT_TRUE(slice(now, 0, kMiB) == blank) << "the image's start is never written";
      EXPECT_TRUE(slice(now, kMiB, 512 * 1024) == slice(image, kMiB, 512 * 1024)) << "the body went as far as it got";
    } else {
      EXPECT_EQ(dialogs.texts().back(), kCompleted);
      EXPECT_TRUE(slice(now, 0, imageBytes) == image);
    }
  }
}

}  // namespace
}  // namespace linuxtests
