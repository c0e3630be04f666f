// SPDX-License-Identifier: GPL-3.0-or-later
// Verify on the fake platform: the copies hashed as they run, the destination read back and
// compared, NAME.sha256 beside a saved image, a damaged image or destination reported with no
// success, and with Verify clear nothing of it.
#include "copyengine/verify.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "copyengine/outcome_text.h"
#include "support/copy_fixture.h"
#include "support/pattern_bytes.h"

namespace {

using testsupport::bytesOf;
using testsupport::CopyFixture;
using testsupport::kCompleted;
using testsupport::kDisk1;
using testsupport::RunGate;

constexpr const char* kCd = "\\\\.\\CdRom1";

class VerifyTest : public CopyFixture {
 protected:
  std::string sha256Of(const std::vector<std::uint8_t>& bytes) {
    auto hash = fake.hashing.sha256();
    hash->update(bytes.data(), bytes.size());
    return platform::hexDigest(*hash->finish());
  }
  std::string textOf(const std::string& path) {
    const fake::Medium* file = fake.devices.find(path);
    if (file == nullptr) return "(none)";
    const std::vector<std::uint8_t> bytes = file->contents();
    return {bytes.begin(), bytes.end()};
  }
  // Whether the bar went to max, back down and up to max again before the page's reset.
  [[nodiscard]] bool ranTwoPasses(int max) const {
    const auto first = std::find(positions.begin(), positions.end(), max);
    if (first == positions.end()) return false;
    const auto down = std::find_if(first, positions.end(), [max](int p) { return p < max; });
    return down != positions.end() && std::find(down, positions.end(), max) != positions.end();
  }
};

// The three copies with Verify ticked and a destination that keeps what it was given: the
// completion message as without Verify, a second pass of the bar over a read-back, and beside a
// saved image its checksum line.
TEST_F(VerifyTest, CopiesThatReadBackWhatTheyWroteComplete) {
  // Several read-back pieces, a tail of single sectors, and a device that ends inside what would
  // be a whole aligned piece.
  constexpr std::int64_t kSectors = 5001;
  const std::vector<std::uint8_t> image = testsupport::patternBytes(7, kSectors * 512);
  fake.devices.addDevice(kDisk1, 512, kSectors * 512);
  fake.devices.addDevice(kCd, 2048, 1200 * 2048);
  fake.devices.addFile("D:\\source.dskraw", image);
  const struct {
    const char* name;
    int page;
    std::string destination;  // read back
    std::string checksum;     // written beside the image; empty: none
    int max;
  } cases[] = {{"save", 0, "D:\\disk.dskraw", "D:\\disk.dskraw.sha256", static_cast<int>(kSectors)},
               {"restore", 1, kDisk1, "", static_cast<int>(kSectors)},
               {"ISO save", 2, "E:\\disc.iso", "E:\\disc.iso.sha256", 1200}};
  form->CheckBox2.Checked = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake.dialogs.shown.clear();
    positions.clear();
    RunGate gate(c.page == 0 ? form->thread0 : c.page == 1 ? form->thread1 : form->thread2);
    if (c.page == 0) {
      choosePage0("PhysicalDrive1  0 GB", 512, kSectors, c.destination);
      click(form->start0);
    } else if (c.page == 1) {
      choosePage1("D:\\source.dskraw", static_cast<std::int64_t>(image.size()), "PhysicalDrive1  0 GB", 512, kSectors);
      click(form->start1);
    } else {
      choosePage2("CdRom1  0 GB", 2048, 1200, c.destination);
      click(form->start2);
    }
    EXPECT_EQ(form->progresbar.Max.get(), c.max);
    stepToEnd(gate);

    EXPECT_EQ(fake.dialogs.texts(), std::vector<std::string>{kCompleted});
    EXPECT_TRUE(ranTwoPasses(c.max));
    EXPECT_EQ(positions.back(), 0);
    const fake::Medium* destination = fake.devices.find(c.destination);
    ASSERT_NE(destination, nullptr);
    EXPECT_GT(destination->readBacks, 0);
    if (!c.checksum.empty()) {
      const std::string name = c.destination.substr(3);
      EXPECT_EQ(textOf(c.checksum), sha256Of(destination->contents()) + "  " + name + "\n");
    }
    EXPECT_EQ(fake.devices.openHandleCount(), 0);
  }
  EXPECT_EQ(bytesOf(fake.devices, kDisk1, 0, image.size()), image);
  // A restore leaves no checksum anywhere.
  EXPECT_EQ(fake.devices.find("D:\\source.dskraw.sha256"), nullptr);
}

// A destination that no longer holds one byte when it is read back: the sector that holds it is
// named, no success is shown, no checksum is written and the page is reset as after a failure.
TEST_F(VerifyTest, DestinationThatLostASectorIsReportedByThatSector) {
  constexpr std::int64_t kSectors = 3000;
  const std::vector<std::uint8_t> image = testsupport::patternBytes(3, kSectors * 512);
  fake.devices.addDevice(kDisk1, 512, kSectors * 512);
  fake.devices.addFile("D:\\source.dskraw", image);
  const struct {
    const char* name;
    int page;
    std::string destination;
    std::uint64_t byte;
    std::int64_t sector;
  } cases[] = {{"save, first sector", 0, "D:\\disk.dskraw", 17, 0},
               {"save, a sector of a later piece", 0, "D:\\disk.dskraw", 2100 * 512 + 511, 2100},
               {"save, last sector", 0, "D:\\disk.dskraw", kSectors * 512 - 1, kSectors - 1},
               {"restore", 1, kDisk1, 1234 * 512 + 5, 1234}};
  form->CheckBox2.Checked = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake.dialogs.shown.clear();
    if (c.page == 0) {
      fake.devices.remove(c.destination);  // Save As takes no name that exists
      choosePage0("PhysicalDrive1  0 GB", 512, kSectors, c.destination);
      fake.devices.addPlace(c.destination).decayedByte = c.byte;  // kept when the save creates it
      click(form->start0);
    } else {
      fake.devices.find(kDisk1)->decayedByte = c.byte;
      choosePage1("D:\\source.dskraw", static_cast<std::int64_t>(image.size()), "PhysicalDrive1  0 GB", 512, kSectors);
      click(form->start1);
    }
    runToEnd();
    ASSERT_EQ(fake.dialogs.shown.size(), 1u);
    EXPECT_EQ(fake.dialogs.shown[0].text, copyengine::differingSectorText(c.sector));
    EXPECT_EQ(fake.dialogs.shown[0].icon, platform::MsgIcon::Error);
    EXPECT_EQ(fake.devices.find(c.destination + ".sha256"), nullptr);
    EXPECT_EQ(form->drive0.Text.get(), "Select Partition:");
    EXPECT_EQ(form->drive1.Text.get(), "Select Partition:");
    EXPECT_FALSE(form->jobrunning);
    EXPECT_EQ(form->progresbar.Position.get(), 0);
    EXPECT_EQ(fake.devices.openHandleCount(), 0);
    fake.devices.find(c.destination)->decayedByte.reset();
  }
}

// Where the target is read back through the handle that wrote it (Windows: a second open of a
// locked volume is refused, and after the close the system may remount and write it), the verify
// reads through it before the close, and only a verified restore is announced as completed.
TEST_F(VerifyTest, ATargetThatReadsBackInPlaceIsVerifiedBeforeItsClose) {
  constexpr std::int64_t kSectors = 3000;
  const std::vector<std::uint8_t> image = testsupport::patternBytes(5, kSectors * 512);
  fake.devices.addFile("D:\\source.dskraw", image);
  form->CheckBox2.Checked = true;
  const struct {
    const char* what;
    std::optional<std::uint64_t> decayedByte;
    int completions;
  } cases[] = {{"read back equal", std::nullopt, 1}, {"a sector lost", 2500 * 512 + 3, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fake.dialogs.shown.clear();
    fake.devices.remove(kDisk1);
    fake::Medium& disk = fake.devices.addDevice(kDisk1, 512, kSectors * 512);
    disk.readsBackInPlace = true;
    disk.decayedByte = c.decayedByte;
    choosePage1("D:\\source.dskraw", static_cast<std::int64_t>(image.size()), "PhysicalDrive1  0 GB", 512, kSectors);
    click(form->start1);
    runToEnd();
    EXPECT_EQ(fake.dialogs.texts(), std::vector<std::string>{c.decayedByte ? copyengine::differingSectorText(2500)
                                                                           : std::string(kCompleted)});
    EXPECT_GT(disk.inPlaceReads, 0);
    for (const auto& open : fake.devices.opens()) EXPECT_NE(open.mode, platform::OpenMode::ReadBack) << open.name;
    EXPECT_EQ(disk.completions, c.completions);
    EXPECT_EQ(fake.devices.openHandleCount(), 0);
  }
}

// A restore from an image with NAME.sha256 beside it checks the image as it reads it.
TEST_F(VerifyTest, RestoreChecksTheImageAgainstItsChecksumFile) {
  const std::vector<std::uint8_t> image = testsupport::patternBytes(9, 300 * 512);
  const std::string good = sha256Of(image);
  std::string bad = good;
  bad[10] = bad[10] == '0' ? '1' : '0';
  fake.devices.addDevice(kDisk1, 512, 300 * 512);
  fake.devices.addFile("D:\\img.dskraw", image);
  const struct {
    const char* name;
    std::string checksum;  // the file beside the image
    const char* shown;     // nullptr: the damaged-image text
  } cases[] = {
      {"matching line", good + "  img.dskraw\n", kCompleted},
      {"binary mark, other lines", std::string(64, 'a') + "  other.iso\n" + good + " *img.dskraw\r\n", kCompleted},
      {"renamed image, one line", good + "  old-name.dskraw\n", kCompleted},
      {"damaged image", bad + "  img.dskraw\n", nullptr},
      {"no digest for the image", "not a checksum\n", kCompleted}};
  form->CheckBox2.Checked = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake.dialogs.shown.clear();
    fake.devices.addFile("D:\\img.dskraw.sha256", std::vector<std::uint8_t>(c.checksum.begin(), c.checksum.end()));
    choosePage1("D:\\img.dskraw", static_cast<std::int64_t>(image.size()), "PhysicalDrive1  0 GB", 512, 300);
    click(form->start1);
    runToEnd();
    const std::string expected = c.shown != nullptr ? c.shown : copyengine::damagedImageText("img.dskraw.sha256");
    EXPECT_EQ(fake.dialogs.texts(), std::vector<std::string>{expected});
    EXPECT_EQ(form->drive1.Text.get(), "Select Partition:");
  }
}

// Verify clear: exactly the copy of old, no read-back and no checksum; ticked only once the copy
// runs, the completed copy is compared with its source in full and still leaves its checksum.
TEST_F(VerifyTest, BoxIsReadWhenTheCopyHasCompleted) {
  fake.devices.addDevice(kDisk1, 512, 200 * 512);
  const struct {
    const char* name;
    bool atStart;
    bool atEnd;
  } cases[] = {
      {"clear", false, false}, {"ticked during the copy", false, true}, {"cleared during the copy", true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake.dialogs.shown.clear();
    positions.clear();
    fake.devices.remove("D:\\a.dskraw.sha256");
    fake.devices.remove("D:\\a.dskraw");  // Save As takes no name that exists
    form->CheckBox2.Checked = c.atStart;
    choosePage0("PhysicalDrive1  0 GB", 512, 200, "D:\\a.dskraw");
    RunGate gate(form->thread0);
    click(form->start0);
    form->CheckBox2.Checked = c.atEnd;  // the worker waits at its first chunk
    stepToEnd(gate);
    const fake::Medium* saved = fake.devices.find("D:\\a.dskraw");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->contents(), bytesOf(fake.devices, kDisk1, 0, 200 * 512));
    EXPECT_EQ(fake.dialogs.texts(), std::vector<std::string>{kCompleted});
    EXPECT_EQ(saved->readBacks > 0, c.atEnd);
    EXPECT_EQ(ranTwoPasses(200), c.atEnd);
    EXPECT_EQ(textOf("D:\\a.dskraw.sha256"),
              c.atEnd ? sha256Of(saved->contents()) + "  a.dskraw\n" : std::string("(none)"));
    if (!c.atEnd) {
      std::vector<int> expected{80, 160};
      for (int p = 161; p <= 200; ++p) expected.push_back(p);
      expected.push_back(0);
      EXPECT_EQ(positions, expected);
    }
  }
}

// Cancel during the read-back: the job ends as after any cancel, with no success and no checksum.
TEST_F(VerifyTest, CancelDuringTheReadBackEndsWithoutSuccess) {
  constexpr std::int64_t kSectors = 6000;
  fake.devices.addDevice(kDisk1, 512, kSectors * 512);
  form->CheckBox2.Checked = true;
  choosePage0("PhysicalDrive1  0 GB", 512, kSectors, "D:\\c.dskraw");
  form->progressmailbox.setInterval(std::chrono::nanoseconds(0));
  RunGate gate(form->thread0);
  click(form->start0);
  // One run call per figure the bar shows, until the bar went back below its maximum.
  std::size_t allowed = 0;
  pumpUntil([&]() {
    if (positions.size() > allowed) {
      const bool reachedMax = std::find(positions.begin(), positions.end(), kSectors) != positions.end();
      if (reachedMax && positions.back() < kSectors) {
        return true;
      }
      gate.allow();
      ++allowed;
    }
    return !anyWorkerActive();
  });
  ASSERT_TRUE(anyWorkerActive());
  fake.dialogs.answers = {platform::MsgResult::Yes};
  click(form->cancel0);
  gate.open();
  runToEnd();
  ASSERT_EQ(fake.dialogs.shown.size(), 1u);  // the question only
  EXPECT_EQ(fake.dialogs.shown[0].buttons, platform::MsgButtons::YesNoCancel);
  EXPECT_EQ(fake.devices.find("D:\\c.dskraw.sha256"), nullptr);
  EXPECT_EQ(form->drive0.Text.get(), "Select Partition:");
  EXPECT_EQ(fake.devices.openHandleCount(), 0);
}

TEST(ChecksumLine, IsWhatSha256sumPrintsAndReadsBack) {
  platform::Sha256Digest digest{};
  for (std::size_t i = 0; i < digest.size(); ++i) digest[i] = static_cast<std::uint8_t>(i * 7);
  const std::string hex = platform::hexDigest(digest);
  EXPECT_EQ(copyengine::checksumLine(digest, "disk.dskraw"), hex + "  disk.dskraw\n");
  // sha256sum escapes a name with a backslash or a newline and marks the line with a backslash.
  EXPECT_EQ(copyengine::checksumLine(digest, "a\\b\nc"), "\\" + hex + "  a\\\\b\\nc\n");
  EXPECT_EQ(copyengine::parseChecksumFile(copyengine::checksumLine(digest, "a\\b\nc"), "a\\b\nc"), digest);
  EXPECT_EQ(copyengine::parseChecksumFile(hex + "  x\n" + hex + "  y\n", "z"), std::nullopt);
  EXPECT_EQ(copyengine::fileNameOf("C:\\images\\disk.dskraw"), "disk.dskraw");
  EXPECT_EQ(copyengine::fileNameOf("/var/tmp/disk.dskraw"), "disk.dskraw");
}

}  // namespace
