// SPDX-License-Identifier: GPL-3.0-or-later
// Compressed images through the window: a restore straight from each format, the size Browse shows,
// damaged and truncated images failing in their decoder's words, an image of unknown size that does
// not fit its target, a save to .dskraw.zst, and the checksum files of both.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "copyengine/chunk_step.h"
#include "copyengine/outcome_text.h"
#include "platform/hashing.h"
#include "platform/page_texts.h"
#include "support/compressed_bytes.h"
#include "support/copy_fixture.h"
#include "support/pattern_bytes.h"

namespace {

using testsupport::bytesOf;
using testsupport::Compression;
using testsupport::compressions;
using testsupport::CopyFixture;
using testsupport::kCompleted;
using testsupport::kDisk1;

constexpr std::int64_t kSectors = 600;
constexpr const char* kImage = "D:\\img.dskraw.z";

// An image as a disk holds one: data, a run of zeros, data.
std::vector<std::uint8_t> diskBytes(std::uint32_t seed, std::int64_t sectors) {
  std::vector<std::uint8_t> bytes = testsupport::patternBytes(seed, static_cast<std::uint64_t>(sectors) * 512);
  std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 3),
            bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2), 0);
  return bytes;
}

class CompressedImageTest : public CopyFixture {
 protected:
  std::string sha256Of(const std::vector<std::uint8_t>& bytes) {
    auto hash = fake.hashing.sha256();
    hash->update(bytes.data(), bytes.size());
    return platform::hexDigest(*hash->finish());
  }
  // Page 1 with the image browsed and the disk picked, whatever Browse measured.
  void pickImageAndDisk(const std::string& image) {
    showPage(1);
    const int row = listedRow(1, "PhysicalDrive1", 512, kSectors);
    ASSERT_GE(row, 0);
    chooseFile(form->browse1, image);
    form->drive1.userPick(row);
    fake.devices.forgetRecords();
  }
  [[nodiscard]] bool completionShown() const {
    const std::vector<std::string> texts = fake.dialogs.texts();
    return std::find(texts.begin(), texts.end(), kCompleted) != texts.end();
  }
};

// Each format, read as it comes: Browse shows the size it decodes to where the file records it
// ("unknown" where not, and no size question then), and the disk ends up holding the image.
TEST_F(CompressedImageTest, EachFormatIsRestoredByteForByte) {
  const std::vector<std::uint8_t> image = diskBytes(11, kSectors);
  fake.devices.addDevice(kDisk1, 512, kSectors * 512);
  for (const Compression& c : compressions()) {
    SCOPED_TRACE(c.name);
    fake.dialogs.shown.clear();
    fake.devices.remove(kImage);
    fake.devices.addFile(kImage, testsupport::compressedWith(c.command, image));
    choosePage1(kImage, c.sizeKnown ? static_cast<std::int64_t>(image.size()) : -1, "PhysicalDrive1", 512, kSectors);
    click(form->start1);
    runToEnd();
    EXPECT_EQ(fake.dialogs.texts(), std::vector<std::string>{kCompleted});
    EXPECT_EQ(bytesOf(fake.devices, kDisk1, 0, image.size()), image);
    EXPECT_EQ(fake.devices.openHandleCount(), 0);
  }
}

// A file cut short, or with bytes changed inside its compressed data: the decoder's words (at Browse
// where the damage shows in the file's index, frame headers or first bytes, else during the copy), never the
// completion, and the disk without the image's start (no partition table that looks whole).
TEST_F(CompressedImageTest, DamagedAndTruncatedImagesFailInTheirDecodersWords) {
  const std::vector<std::uint8_t> image = diskBytes(12, kSectors);
  fake.devices.addDevice(kDisk1, 512, kSectors * 512);
  for (const Compression& c : compressions()) {
    const std::vector<std::uint8_t> whole = testsupport::compressedWith(c.command, image);
    ASSERT_GT(whole.size(), 200U);
    std::vector<std::uint8_t> truncated(whole.begin(),
                                        whole.begin() + static_cast<std::ptrdiff_t>(whole.size() * 2 / 3));
    std::vector<std::uint8_t> corrupt = whole;
    for (std::size_t i = corrupt.size() / 2; i < corrupt.size() / 2 + 16; ++i) corrupt[i] ^= 0x5A;
    for (const auto& [how, bytes] : {std::pair{"truncated", truncated}, std::pair{"corrupt", corrupt}}) {
      SCOPED_TRACE(std::string(c.name) + ", " + how);
      fake.dialogs.shown.clear();
      fake.devices.remove(kImage);
      fake.devices.addFile(kImage, bytes);
      pickImageAndDisk(kImage);
      // Where the damage shows in what Browse reads (an index, a header, the first bytes), its box
      // says so and Start is not offered; elsewhere the copy finds it.
      if (form->start1.Enabled.get()) {
        fake.dialogs.answers = {platform::MsgResult::Yes};  // to a size question, where one comes
        click(form->start1);
        if (form->jobrunning) runToEnd();
      }
      EXPECT_FALSE(completionShown());
      ASSERT_FALSE(fake.dialogs.shown.empty());
      const std::string& said = fake.dialogs.shown.back().text;
      EXPECT_NE(said.find(c.format), std::string::npos) << said;
      // Blank where the job ran (its ends are zeroed first), as it was where the image did not
      // even open: never the image's own start.
      EXPECT_NE(bytesOf(fake.devices, kDisk1, 0, 512), std::vector<std::uint8_t>(image.begin(), image.begin() + 512));
      EXPECT_EQ(fake.devices.openHandleCount(), 0);
      EXPECT_FALSE(form->jobrunning);
    }
  }
}

// Of unknown size: one that ends within the target completes there; one that goes on past the
// target's end fails with its own text after the target is full, never as a success.
TEST_F(CompressedImageTest, AnImageOfUnknownSizeMustFitItsTarget) {
  fake.devices.addDevice(kDisk1, 512, kSectors * 512);
  const struct {
    std::int64_t sectors;
    const char* shown;
  } cases[] = {{kSectors - 100, kCompleted}, {kSectors, kCompleted}, {kSectors + 1, copyengine::kImageBeyondTarget}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sectors);
    fake.dialogs.shown.clear();
    const std::vector<std::uint8_t> image = diskBytes(13, c.sectors);
    fake.devices.remove(kImage);
    const std::vector<std::uint8_t> file = testsupport::compressedWith("gzip -c in > out", image);
    fake.devices.addFile(kImage, file);
    choosePage1(kImage, -1, "PhysicalDrive1", 512, kSectors);
    positions.clear();
    click(form->start1);
    runToEnd();
    EXPECT_EQ(fake.dialogs.texts(), std::vector<std::string>{c.shown});
    // The bar counted the file's compressed bytes (in sectors), and a completed restore filled it.
    const int fileSectors = static_cast<int>(file.size() / 512);
    EXPECT_EQ(form->progresbar.Max.get(), fileSectors);
    if (std::string(c.shown) == kCompleted) {
      EXPECT_NE(std::find(positions.begin(), positions.end(), fileSectors), positions.end());
    }
    const auto fits = static_cast<std::size_t>(std::min(c.sectors, kSectors) * 512);
    if (c.sectors <= kSectors) {
      EXPECT_EQ(bytesOf(fake.devices, kDisk1, 0, fits), image);
    } else {
      EXPECT_EQ(bytesOf(fake.devices, kDisk1, 0, 512), std::vector<std::uint8_t>(512, 0));
    }
  }
}

// A save named *.dskraw.zst is a zstd file that zstd turns back into the disk, recording its size;
// verified, its checksum file holds the digest of the file as stored (sha256sum -c checks it).
TEST_F(CompressedImageTest, ASaveToDskrawZstIsTheDiskCompressed) {
  fake::Medium& disk = fake.devices.addDevice(kDisk1, 512, kSectors * 512);
  const std::vector<std::uint8_t> contents = diskBytes(14, kSectors);
  disk.write(0, contents.data(), contents.size());
  for (const bool verify : {false, true}) {
    SCOPED_TRACE(verify ? "verified" : "not verified");
    fake.dialogs.shown.clear();
    const std::string name = verify ? "D:\\v.dskraw.zst" : "D:\\p.dskraw.zst";
    form->CheckBox2.Checked = verify;
    choosePage0("PhysicalDrive1", 512, kSectors, name);
    click(form->start0);
    runToEnd();
    EXPECT_EQ(fake.dialogs.texts(), std::vector<std::string>{kCompleted});
    const fake::Medium* saved = fake.devices.find(name);
    ASSERT_NE(saved, nullptr);
    const std::vector<std::uint8_t> stored = saved->contents();
    EXPECT_LT(stored.size(), contents.size());
    EXPECT_EQ(testsupport::filtered("zstd -dc", stored), contents);
    // The frame records the size it decodes to.
    const std::vector<std::uint8_t> listing = testsupport::filtered("zstd -lv in", stored);
    const std::string listed(listing.begin(), listing.end());
    EXPECT_NE(listed.find(std::to_string(contents.size())), std::string::npos) << listed;
    const fake::Medium* sidecar = fake.devices.find(name + ".sha256");
    if (!verify) {
      EXPECT_EQ(sidecar, nullptr);
      continue;
    }
    ASSERT_NE(sidecar, nullptr);
    const std::vector<std::uint8_t> line = sidecar->contents();
    EXPECT_EQ(std::string(line.begin(), line.end()), sha256Of(stored) + "  v.dskraw.zst\n");
  }
}

// A compressed image's checksum file describes the file as stored: its digest verifies the
// restore, the digest of what the file decodes to (or any other) is a damaged image.
TEST_F(CompressedImageTest, ARestoreChecksTheCompressedFileAgainstItsChecksumFile) {
  const std::vector<std::uint8_t> image = diskBytes(15, kSectors);
  const std::vector<std::uint8_t> file = testsupport::compressedWith("xz -c in > out", image);
  fake.devices.addDevice(kDisk1, 512, kSectors * 512);
  const struct {
    const char* name;
    std::string digest;
    std::string shown;
  } cases[] = {{"the file's digest", sha256Of(file), kCompleted},
               {"the decoded bytes' digest", sha256Of(image), copyengine::damagedImageText("img.dskraw.z.sha256")}};
  form->CheckBox2.Checked = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake.dialogs.shown.clear();
    fake.devices.remove(kImage);
    fake.devices.remove(std::string(kImage) + ".sha256");
    fake.devices.addFile(kImage, file);
    const std::string line = c.digest + "  img.dskraw.z\n";
    fake.devices.addFile(std::string(kImage) + ".sha256", std::vector<std::uint8_t>(line.begin(), line.end()));
    choosePage1(kImage, static_cast<std::int64_t>(image.size()), "PhysicalDrive1", 512, kSectors);
    click(form->start1);
    runToEnd();
    EXPECT_EQ(fake.dialogs.texts(), std::vector<std::string>{c.shown});
  }
}

}  // namespace
