// SPDX-License-Identifier: GPL-3.0-or-later
// What a row of the window reaches on the real Linux platform, while the devices change under it:
// through the program's own restores, and by devices that come and go between the listing and
// Start. A row reaches the device it showed, or nothing.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>

#include "linux_form_fixture.h"
#include "support/temp_dir.h"

namespace linuxtests {
namespace {

using testsupport::LoopDevice;

constexpr const char* kCompleted = "Clone process completed successfully.";

class ListedNamesTest : public LinuxFormTest {
 protected:
  void SetUp() override {
    LinuxFormTest::SetUp();
    folders.push_back(files.path().string());
  }

  // A loop device with a file system of its own on the whole device, labelled.
  LoopDevice& volume(const std::string& label) {
    LoopDevice& loop = makeLoop(32ull << 20);
    loop.makeFileSystem(loop.path(), "ext4", label);
    return loop;
  }

  // The row whose text names the kernel device, e.g. "E:  V2 (loop5)", or -1.
  static int rowNaming(const vcl::TComboBox& combo, const std::string& kernelName) {
    const std::string tail = "(" + kernelName + ")";
    for (int i = 0; i < combo.Items.Count(); ++i) {
      const std::string& row = combo.Items[i];
      if (row.size() >= tail.size() && row.compare(row.size() - tail.size(), tail.size(), tail) == 0) return i;
    }
    return -1;
  }
  std::string rowText(const vcl::TComboBox& combo, const std::string& kernelName) {
    const int row = rowNaming(combo, kernelName);
    return row < 0 ? std::string() : combo.Items[row];
  }

  std::string writeImage(const std::string& name, std::uint32_t seed, std::uint64_t size) {
    const std::string path = files.file(name + ".dskraw");
    const auto bytes = testsupport::patternBytes(seed, size);
    testsupport::writeFile(path, bytes);
    return path;
  }

  // Page 0: picks the row (by its index, as the user sees it) and saves it; the dialogs' texts.
  std::vector<std::string> saveRow(int row, const std::string& base) {
    dialogs.shown.clear();
    form->TabControl1.userSelect(0);
    form->drive0.userPick(row);
    dialogs.fileAnswers.push_back(base);
    form->saveas0.Click();
    EXPECT_TRUE(form->start0.Enabled.get());
    form->start0.Click();
    waitForJobEnd();
    return dialogs.texts();
  }

  // Page 1: picks the row and restores the image onto it (same size: no question).
  std::vector<std::string> restoreRow(int row, const std::string& image) {
    dialogs.shown.clear();
    form->TabControl1.userSelect(1);
    form->drive1.userPick(row);
    dialogs.fileAnswers.push_back(image);
    browseImage();
    EXPECT_TRUE(form->start1.Enabled.get());
    form->start1.Click();
    waitForJobEnd();
    return dialogs.texts();
  }

  testsupport::TempDir files{"sektoro-names"};  // images, outliving the devices
};

// The user's run that once wrote the wrong device: a restore turns V1 raw, then, without a
// Refresh, V2's row is saved and restored. Each step must reach only its row's device.
TEST_F(ListedNamesTest, AfterARestoreTurnsAVolumeRawEveryOldRowStillReachesItsOwnDevice) {
  LoopDevice& v1 = volume("V1");
  LoopDevice& v2 = volume("V2");
  LoopDevice& v3 = volume("V3");
  createAndShow();
  std::map<std::string, std::string> rows;  // kernel name -> its row as first listed
  for (LoopDevice* loop : {&v1, &v2, &v3}) {
    rows[loop->name()] = rowText(form->drive0, loop->name());
    ASSERT_FALSE(rows[loop->name()].empty()) << loop->name() << " is not listed";
  }
  const auto untouched3 = v3.contents();
  const std::string raw = writeImage("raw", 21, v1.size());
  const std::string forV2 = writeImage("for-v2", 22, v2.size());

  struct Step {
    const char* what;
    LoopDevice* row;    // whose row is picked, as listed at the start
    const char* image;  // restore this image; nullptr: save the row
  };
  const Step steps[] = {
      {"restore raw bytes onto V1", &v1, "raw"},
      {"save V2 without a Refresh", &v2, nullptr},
      {"restore onto V2", &v2, "for-v2"},
      {"save V1, whose file system is gone", &v1, nullptr},
  };
  int saves = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const int row = rowNaming(form->drive0, step.row->name());
    ASSERT_GE(row, 0);
    ASSERT_EQ(form->drive0.Items[row], rows[step.row->name()]);
    if (step.image != nullptr) {
      const std::string image = std::string(step.image) == "raw" ? raw : forV2;
      ASSERT_EQ(restoreRow(row, image), std::vector<std::string>{kCompleted});
      EXPECT_TRUE(step.row->contents() == testsupport::fileContents(image)) << "the row's device differs";
      EXPECT_EQ(resolver.written.back(), step.row->name());
    } else {
      const std::string base = files.file("save" + std::to_string(++saves));
      ASSERT_EQ(saveRow(row, base), std::vector<std::string>{kCompleted});
      EXPECT_TRUE(testsupport::fileContents(base + ".dskraw") == step.row->contents())
          << "the image is not of the row's device";
    }
  }
  EXPECT_TRUE(v1.contents() == testsupport::fileContents(raw));
  EXPECT_TRUE(v2.contents() == testsupport::fileContents(forV2));
  EXPECT_TRUE(v3.contents() == untouched3) << "a device no row chose was written";
  EXPECT_EQ(std::set<std::string>(resolver.written.begin(), resolver.written.end()),
            (std::set<std::string>{v1.name(), v2.name()}));

  // A Refresh shows every device under the letter it had; V1, now raw, keeps its letter too.
  form->TabControl1.userSelect(0);
  ASSERT_TRUE(form->refresh0.Visible.get() && form->refresh0.Enabled.get());
  form->refresh0.Click();
  for (LoopDevice* loop : {&v1, &v2, &v3}) {
    const std::string now = rowText(form->drive0, loop->name());
    ASSERT_FALSE(now.empty()) << loop->name();
    EXPECT_EQ(now.substr(0, 2), rows[loop->name()].substr(0, 2)) << loop->name();
  }
  EXPECT_EQ(rowText(form->drive0, v1.name()), rows[v1.name()].substr(0, 2) + "  (" + v1.name() + ")");
}

// Between the listing and Start, the chosen device goes and another comes; the kernel may well
// give the newcomer the same loop number and the same letter.
TEST_F(ListedNamesTest, ADeviceReplacedBetweenTheListingAndStartIsNeitherReadNorWritten) {
  struct Case {
    const char* what;
    bool disk;     // the PhysicalDrive row, else the volume's letter row
    bool restore;  // page 1, else page 0
  };
  const Case cases[] = {
      {"volume row, restore", false, true},
      {"volume row, save", false, false},
      {"disk row, restore", true, true},
      {"disk row, save", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoopDevice& gone = volume("GONE");
    const std::string goneName = gone.name();
    const std::string image = writeImage("image", 31, gone.size());
    createAndShow();
    vcl::TComboBox& combo = c.restore ? form->drive1 : form->drive0;
    if (c.restore) form->TabControl1.userSelect(1);
    const int row = c.disk ? diskRow(combo, gone) : rowNaming(combo, goneName);
    ASSERT_GE(row, 0);
    combo.userPick(row);

    // Detached; a new device with a file system of its own attached in its place.
    loops.erase(std::find_if(loops.begin(), loops.end(), [&](const auto& l) { return l.get() == &gone; }));
    LoopDevice& newcomer = volume("NEW");
    const auto before = newcomer.contents();

    dialogs.shown.clear();
    const std::string saved = files.file("saved");
    if (c.restore) {
      dialogs.fileAnswers.push_back(image);
      browseImage();
      ASSERT_TRUE(form->start1.Enabled.get());
      form->start1.Click();
    } else {
      dialogs.fileAnswers.push_back(saved);
      form->saveas0.Click();
      ASSERT_TRUE(form->start0.Enabled.get());
      form->start0.Click();
    }
    waitForJobEnd();
    const std::vector<std::string> texts = dialogs.texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].rfind(std::strerror(ENODEV), 0), 0u) << texts[0];
    EXPECT_TRUE(newcomer.contents() == before) << newcomer.name() << " was written";
    EXPECT_TRUE(resolver.written.empty());
    EXPECT_FALSE(guarded.fileExists(saved + ".dskraw")) << "an image was made of another device";

    destroyWindows();
    loops.clear();
    allowedDevices.clear();
  }
}

// Devices go away; a Refresh shows the others under the letters and numbers they had.
TEST_F(ListedNamesTest, RefreshAfterADeviceWentShowsTheSurvivorsUnderTheirOldNames) {
  LoopDevice& a = volume("KEEPA");
  LoopDevice& b = volume("GOES");
  LoopDevice& c = volume("KEEPC");
  createAndShow();
  const std::string rowA = rowText(form->drive0, a.name());
  const std::string rowC = rowText(form->drive0, c.name());
  const int diskA = diskNumberOf(a);
  const int diskC = diskNumberOf(c);
  ASSERT_FALSE(rowA.empty());
  ASSERT_FALSE(rowC.empty());
  const std::string rowB = rowText(form->drive0, b.name());
  ASSERT_FALSE(rowB.empty());
  loops.erase(std::find_if(loops.begin(), loops.end(), [&](const auto& l) { return l.get() == &b; }));

  form->TabControl1.userSelect(1);
  ASSERT_TRUE(form->refresh1.Visible.get() && form->refresh1.Enabled.get());
  form->refresh1.Click();
  EXPECT_EQ(rowText(form->drive1, a.name()), rowA);
  EXPECT_EQ(rowText(form->drive1, c.name()), rowC);
  // (Its kernel name may already serve another device, of another test on this machine.)
  EXPECT_EQ(form->drive1.Items.IndexOf(rowB), -1);
  // The disks keep their numbers too (rows show only 0 to 9, so the numbers are asked directly).
  EXPECT_EQ(diskNumberOf(a), diskA);
  EXPECT_EQ(diskNumberOf(c), diskC);
}

}  // namespace
}  // namespace linuxtests
