// SPDX-License-Identifier: GPL-3.0-or-later
// "Browse...": the chosen name as it is, and the file's size in bytes and in whole GB; an image to
// restore measured off the main thread, the latest Browse winning, and one that will not be read
// said so at once.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "platform/page_texts.h"
#include "support/compressed_bytes.h"
#include "support/copy_fixture.h"
#include "support/pattern_bytes.h"

namespace {

class BrowseTest : public testsupport::CopyFixture {};

TEST_F(BrowseTest, SizesInBytesAndWholeGigabytes) {
  const struct {
    std::uint64_t length;
    const char* bytes;
    const char* gb;
  } cases[] = {{4700372992ull, "4700372992", "4"},
               {1073741823ull, "1073741823", "0"},
               {1073741824ull, "1073741824", "1"},
               {0, "0", "0"}};
  for (const auto& c : cases) {
    fake.devices.addPatternFile("D:\\f.dskraw", c.length);
    fake.dialogs.fileAnswers = {std::string("D:\\f.dskraw")};
    showPage(1);
    click(form->browse1);
    EXPECT_EQ(form->image1.Text.get(), "D:\\f.dskraw");
    EXPECT_EQ(form->imagesizebyte1.Caption.get(), c.bytes);
    EXPECT_EQ(form->imagesize1.Caption.get(), c.gb);
    EXPECT_EQ(form->palidhje.Caption.get(), "The operation completed successfully.\r\n");
    form->image1.Text = "*.dskraw";
  }
  EXPECT_EQ(fake.dialogs.fileDialogFilters.back(),
            "*.dskraw | *.dskraw | Compressed images | *.zst;*.xz;*.gz;*.bz2;*.zip | All files | *");
  // Opened as the restore opens it: a compressed image is measured by what it decodes to.
  EXPECT_EQ(fake.devices.opens().back().mode, platform::OpenMode::ReadImage);
  EXPECT_EQ(fake.devices.openHandleCount(), 0);
}

TEST_F(BrowseTest, PageThreeTakesAnyNameAsChosen) {
  fake.devices.addPatternFile("E:\\disc.img", 4700372992ull);
  fake.dialogs.fileAnswers = {std::string("E:\\disc.img")};
  showPage(3);
  click(form->browse3);
  EXPECT_EQ(form->image3.Text.get(), "E:\\disc.img");
  EXPECT_EQ(form->imagesizebyte3.Caption.get(), "4700372992");
  EXPECT_EQ(form->imagesize3.Caption.get(), "4");
  EXPECT_EQ(fake.dialogs.fileDialogFilters.back(), "*.iso | *.iso");
}

// A file that cannot be opened still becomes the field's text; its size is unknown and shows as
// the zero texts, and the system's text for the failure goes to the hidden caption.
TEST_F(BrowseTest, FileThatCannotBeOpened) {
  form->imagesizebyte1.Caption = "123";
  form->imagesize1.Caption = "9";
  fake.dialogs.fileAnswers = {std::string("D:\\missing.dskraw")};
  showPage(1);
  click(form->browse1);
  EXPECT_EQ(form->image1.Text.get(), "D:\\missing.dskraw");
  EXPECT_EQ(form->imagesizebyte1.Caption.get(), "000000000000000");
  EXPECT_EQ(form->imagesize1.Caption.get(), "00000");
  EXPECT_EQ(form->palidhje.Caption.get(), "The system cannot find the file specified.\r\n");
  EXPECT_TRUE(fake.dialogs.shown.empty());
}

TEST_F(BrowseTest, CancelOrEmptyNameChangesNothing) {
  form->image3.Text = "E:\\old.iso";
  form->imagesizebyte3.Caption = "2048";
  for (const std::optional<std::string>& answer : {std::optional<std::string>(), std::optional<std::string>("")}) {
    fake.dialogs.fileAnswers = {answer};
    showPage(3);
    click(form->browse3);
    EXPECT_EQ(form->image3.Text.get(), "E:\\old.iso");
    EXPECT_EQ(form->imagesizebyte3.Caption.get(), "2048");
  }
  EXPECT_TRUE(fake.devices.opens().empty());
}

// A file cut short, or one whose decoder would need gigabytes: Browse says why in a box, the
// captions show nothing measured, and Start is not offered, not even once a disk is picked.
TEST_F(BrowseTest, AnImageThatWillNotBeReadIsSaidSoAtBrowse) {
  const std::vector<std::uint8_t> data = testsupport::patternBytes(5, 600 * 512);
  std::vector<std::uint8_t> truncatedXz = testsupport::compressedWith("xz -q -c in > out", data);
  truncatedXz.resize(truncatedXz.size() * 2 / 3);
  // A zstd frame whose header asks for a 2 GiB window, its one block raw.
  std::vector<std::uint8_t> wideZstd = {0x28, 0xB5, 0x2F, 0xFD, 0x80, 21U << 3U, 0x00, 0x02, 0, 0, 0x01, 0x10, 0};
  wideZstd.resize(wideZstd.size() + 512, 0x55);
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* text;
  } cases[] = {
      {"truncated xz", truncatedXz, "The compressed image is damaged or truncated (xz: its index does not read)."},
      {"zstd window", wideZstd,
       "The compressed image asks for 2 GiB of memory to decode (zstd window); Sektoro decodes with at most 128 "
       "MiB."},
  };
  fake.devices.addDevice(testsupport::kDisk1, 512, 600 * 512);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake.dialogs.shown.clear();
    fake.devices.remove("D:\\img.xz");
    fake.devices.addFile("D:\\img.xz", c.bytes);
    showPage(1);
    const int row = listedRow(1, "PhysicalDrive1", 512, 600);
    ASSERT_GE(row, 0);
    form->drive1.userPick(row);
    chooseFile(form->browse1, "D:\\img.xz");
    ASSERT_EQ(fake.dialogs.texts(), std::vector<std::string>{c.text});
    EXPECT_EQ(fake.dialogs.shown.back().icon, platform::MsgIcon::Error);
    EXPECT_EQ(form->imagesizebyte1.Caption.get(), platform::kZero15);
    EXPECT_EQ(form->imagesize1.Caption.get(), platform::kZero5);
    EXPECT_FALSE(form->start1.Enabled.get());
    form->drive1.userPick(row);  // the rule runs again: still no Start
    EXPECT_FALSE(form->start1.Enabled.get());
    EXPECT_EQ(fake.devices.openHandleCount(), 0);
    form->image1.Text = platform::kImageMask;
  }
}

// The fake's devices, with opens of images to restore held until the test lets them go: a measure
// that takes as long as the test wants.
class HeldImageOpens : public platform::DeviceIo {
 public:
  explicit HeldImageOpens(platform::DeviceIo& devices) : devices_(devices) {}

  platform::Result<platform::BlockHandlePtr> open(const std::string& name, platform::OpenMode mode) override {
    if (mode == platform::OpenMode::ReadImage) {
      std::unique_lock lock(mutex_);
      ++arrived_;
      changed_.notify_all();
      // Bounded, so that a failing test ends instead of hanging in the window's end.
      changed_.wait_for(lock, std::chrono::seconds(20), [this] { return released_; });
    }
    return devices_.open(name, mode);
  }
  void release() {
    const std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  bool waitForArrivals(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return arrived_ >= count; });
  }

  platform::Result<platform::BlockHandlePtr> createNew(const std::string& path) override {
    return devices_.createNew(path);
  }
  bool stores(platform::ImageStorage storage) override { return devices_.stores(storage); }
  platform::Result<platform::BlockHandlePtr> createImage(const std::string& path,
                                                         platform::ImageStorage storage) override {
    return devices_.createImage(path, storage);
  }
  platform::Result<std::string> readSmallFile(const std::string& path, std::size_t limit) override {
    return devices_.readSmallFile(path, limit);
  }
  std::string identityOf(const std::string& name) override { return devices_.identityOf(name); }
  int diskNumbers() override { return devices_.diskNumbers(); }
  bool fileExists(const std::string& path) override { return devices_.fileExists(path); }
  std::string systemMessage(platform::ErrorCode code) override { return devices_.systemMessage(code); }
  platform::Result<std::vector<platform::BlockHandlePtr>> takeDiskOffline(std::uint32_t disk) override {
    return devices_.takeDiskOffline(disk);
  }
  platform::Status takeVolumeOffline(platform::BlockHandle& volume) override {
    return devices_.takeVolumeOffline(volume);
  }
  platform::Status holdTarget(platform::BlockHandle& disk) override { return devices_.holdTarget(disk); }

 private:
  platform::DeviceIo& devices_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int arrived_ = 0;
  bool released_ = false;
};

class BrowseMeasureTest : public testsupport::FormFixture {
 protected:
  void SetUp() override {
    fake.devices.addDevice(testsupport::kDisk1, 512, 600 * 512);
    fake.devices.addPatternFile("D:\\a.dskraw", 100 * 512);
    fake.devices.addPatternFile("D:\\b.dskraw", 200 * 512);
    build(platform::Platform{held, fake.shell, fake.power, fake.recording, fake.hashing});
    show();
    form->TabControl1.userSelect(1);
    form->drive1.userPick(rowStartingWith(form->drive1, "PhysicalDrive1"));
  }
  void TearDown() override {
    held.release();  // a window that is going waits for the measure in progress
    FormFixture::TearDown();
  }
  void browse(const std::string& name) {
    fake.dialogs.fileAnswers = {name};
    form->browse1.Click();
  }
  HeldImageOpens held{fake.devices};
};

// Browse returns while its measure is held: the captions say it is measuring, Start is not
// offered (and refused if reached), the main thread's queue is served; a second Browse supersedes
// the first, whose result never shows, and the second's does once the measure is let go.
TEST_F(BrowseMeasureTest, TheWindowAnswersWhileTheImageIsMeasuredAndTheLatestBrowseWins) {
  browse("D:\\a.dskraw");
  ASSERT_TRUE(held.waitForArrivals(1));
  EXPECT_EQ(form->image1.Text.get(), "D:\\a.dskraw");
  EXPECT_EQ(form->imagesizebyte1.Caption.get(), platform::kMeasuring);
  EXPECT_FALSE(form->start1.Enabled.get());
  bool served = false;
  fake.application.post([&served] { served = true; });
  EXPECT_TRUE(pumpUntil([&served] { return served; }));
  EXPECT_TRUE(form->imagemeasurer.measuring());
  form->start1Click(nullptr);
  EXPECT_EQ(fake.dialogs.texts(), std::vector<std::string>{faqja1::kStillMeasuring});
  EXPECT_FALSE(form->jobrunning);

  browse("D:\\b.dskraw");
  EXPECT_EQ(form->imagesizebyte1.Caption.get(), platform::kMeasuring);
  held.release();
  ASSERT_TRUE(pumpUntil([this] { return !form->imagemeasurer.measuring(); }));
  EXPECT_EQ(form->imagesizebyte1.Caption.get(), std::to_string(200 * 512));
  EXPECT_TRUE(form->start1.Enabled.get());
  // The first measure's delivery, wherever it came in the queue, showed nothing.
  fake.application.ProcessMessages();
  EXPECT_EQ(form->imagesizebyte1.Caption.get(), std::to_string(200 * 512));
  EXPECT_EQ(fake.devices.openHandleCount(), 0);
}

// A name typed over the one being measured, or the window closed: the measure shows nothing.
TEST_F(BrowseMeasureTest, AMeasureOfANameNoLongerChosenShowsNothing) {
  browse("D:\\a.dskraw");
  ASSERT_TRUE(held.waitForArrivals(1));
  form->image1.Text = "D:\\typed.dskraw";
  EXPECT_FALSE(form->imagemeasurer.measuring());
  EXPECT_EQ(form->imagesizebyte1.Caption.get(), platform::kZero15);
  EXPECT_TRUE(form->start1.Enabled.get());  // a typed name is taken as it stands
  held.release();
  destroy();                           // the window waits for the measure's thread
  fake.application.ProcessMessages();  // its delivery comes to nothing and lets its file go
  EXPECT_EQ(fake.devices.openHandleCount(), 0);
}

}  // namespace
