// SPDX-License-Identifier: GPL-3.0-or-later
// A save and a restore through the main window on the real Linux file I/O, a file standing in
// for the disk, compared byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/program_windows.h"
#include "platform/fake/fake_platform.h"
#include "platform/linux/blockio/linux_device_io.h"
#include "platform/linux/blockio/open_path.h"
#include "platform/linux/naming/named_device_handle.h"
#include "support/deadline.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Device names mapped to files of the test's own.
class FileResolver : public linuxplatform::DeviceResolver {
 public:
  std::map<std::string, std::string> files;
  platform::Result<platform::BlockHandlePtr> openDevice(const std::string& deviceName,
                                                        platform::OpenMode mode) override {
    const auto it = files.find(deviceName);
    if (it == files.end()) return platform::Result<platform::BlockHandlePtr>::failure(ENOENT);
    auto opened = linuxplatform::openPath(it->second, mode);
    if (!opened.ok()) return opened;
    // A disk answers its own number, as the real resolver's handles do.
    const std::string disk = "\\\\.\\PhysicalDrive";
    std::optional<std::uint32_t> number;
    if (deviceName.rfind(disk, 0) == 0) number = static_cast<std::uint32_t>(std::stoul(deviceName.substr(disk.size())));
    return platform::Result<platform::BlockHandlePtr>::success(std::make_unique<linuxplatform::ResolvedDeviceHandle>(
        std::move(opened.value), number, std::string(), false, linuxplatform::MountCheck{}));
  }
};

std::vector<char> readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const std::vector<char>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class CopyOnFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = tempdir.path();
    windows = std::make_unique<app::ProgramWindows>(
        platform::Platform{io, fake.shell, fake.power, fake.recording, fake.hashing}, fake.application);
    form = &windows->main();
  }
  void TearDown() override {
    form = nullptr;
    windows.reset();
  }
  // The user's click: fails the test when the button is not enabled and shown.
  static void click(vcl::TButton& button) {
    ASSERT_TRUE(button.Visible.get() && button.Enabled.get()) << button.Name() << " cannot be clicked";
    button.Click();
  }
  // The user's way to a page ready to Start: the tab, a Refresh, the disk's row and the file.
  void choose(int page, const std::string& disk, const std::string& file) {
    form->TabControl1.userSelect(page);
    vcl::TComboBox& drive = page == 0 ? form->drive0 : form->drive1;
    click(page == 0 ? form->refresh0 : form->refresh1);
    int row = -1;
    for (int i = 0; i < drive.Items.Count(); ++i) {
      if (drive.Items[i].rfind(disk + " ", 0) == 0) row = i;
    }
    ASSERT_GE(row, 0) << disk << " is not listed";
    // The image's folder has room: the fake shell gives its root ("/") the free space.
    fake.shell.letters['/'] = fake::FakeVolume{"", std::uint64_t{1} << 40};
    fake.dialogs.fileAnswers = {file};
    if (page == 0) {
      drive.userPick(row);
      click(form->saveas0);
    } else {
      click(form->browse1);
      // The image is measured on a worker of its own.
      testsupport::serveUntil(fake.application, [this]() { return !form->imagemeasurer.measuring(); });
      drive.userPick(row);
    }
    ASSERT_EQ((page == 0 ? form->image0 : form->image1).Text.get(), file);
  }
  void waitForEnd() {
    testsupport::serveUntil(fake.application, [this]() { return !form->thread0.Active() && !form->thread1.Active(); });
  }

  fake::FakePlatform fake;
  FileResolver resolver;
  linuxplatform::LinuxDeviceIo io{resolver};
  testsupport::TempDir tempdir{"sektoro-copy"};
  fs::path dir;
  std::unique_ptr<app::ProgramWindows> windows;
  faqja1::TForm1* form = nullptr;
};

TEST_F(CopyOnFiles, SaveThenRestoreGivesTheSameBytes) {
  constexpr int kSectors = 2000 + 37;  // chunks, then a tail of single sectors
  std::vector<char> disk(static_cast<std::size_t>(kSectors) * 512);
  std::srand(7);
  for (char& c : disk) c = static_cast<char>(std::rand());
  writeFile(dir / "disk0", disk);
  writeFile(dir / "disk1", std::vector<char>(disk.size(), 0));
  resolver.files["\\\\.\\PhysicalDrive0"] = (dir / "disk0").string();
  resolver.files["\\\\.\\PhysicalDrive1"] = (dir / "disk1").string();
  const std::string image = (dir / "saved.dskraw").string();

  choose(0, "PhysicalDrive0", image);
  EXPECT_EQ(form->sectors0.Caption.get(), std::to_string(kSectors));
  click(form->start0);
  waitForEnd();
  EXPECT_EQ(readFile(image), disk);
  EXPECT_EQ(fake.dialogs.texts(), std::vector<std::string>{faqja1::kCompleted});

  choose(1, "PhysicalDrive1", image);
  EXPECT_EQ(form->imagesizebyte1.Caption.get(), std::to_string(disk.size()));
  EXPECT_EQ(form->sizeinbytes1.Caption.get(), std::to_string(disk.size()));
  click(form->start1);
  waitForEnd();
  EXPECT_EQ(readFile(dir / "disk1"), disk);
  EXPECT_EQ(fake.dialogs.texts(), (std::vector<std::string>{faqja1::kCompleted, faqja1::kCompleted}));
}

TEST_F(CopyOnFiles, ProgressReachesTheMainThreadByTimeNotByChunk) {
  // 400 chunks: a delivery per chunk would wake the main thread 400 times.
  constexpr int kSectors = 32 * 1024;
  std::vector<char> disk(static_cast<std::size_t>(kSectors) * 512);
  for (std::size_t i = 0; i < disk.size(); ++i) disk[i] = static_cast<char>(i * 131 + (i >> 9));
  writeFile(dir / "disk0", disk);
  resolver.files["\\\\.\\PhysicalDrive0"] = (dir / "disk0").string();
  std::vector<int> positions;
  const vcl::Subscription watch =
      form->progresbar.Position.watch([this, &positions]() { positions.push_back(form->progresbar.Position); });
  const std::string image = (dir / "progress.dskraw").string();
  choose(0, "PhysicalDrive0", image);
  const auto start = std::chrono::steady_clock::now();
  click(form->start0);
  waitForEnd();
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(fake.dialogs.texts(), std::vector<std::string>{faqja1::kCompleted});
  EXPECT_EQ(readFile(image), disk);
  // At most one figure per interval, the last, and the end handler's 0...
  const auto intervals = elapsed / copyengine::ProgressMailbox::kInterval;
  EXPECT_LE(positions.size(), static_cast<std::size_t>(intervals) + 3)
      << "in " << std::chrono::duration<double>(elapsed).count() << " s";
  // ... and at most one per 64th of the job, however slowly it went.
  EXPECT_LE(positions.size(), static_cast<std::size_t>(copyengine::ProgressMailbox::kStepsPerJob) + 3);
  ASSERT_GE(positions.size(), 2u);
  EXPECT_EQ(positions[positions.size() - 2], kSectors);
  EXPECT_EQ(positions.back(), 0);
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end() - 1));
}

TEST_F(CopyOnFiles, ImageInADirectoryThatIsNotThereStartsNoJob) {
  writeFile(dir / "disk0", std::vector<char>(512 * 10, 1));
  resolver.files["\\\\.\\PhysicalDrive0"] = (dir / "disk0").string();
  choose(0, "PhysicalDrive0", (dir / "missing" / "x.dskraw").string());
  click(form->start0);
  EXPECT_FALSE(form->thread0.Active());
  EXPECT_FALSE(form->jobrunning);
  EXPECT_EQ(fake.dialogs.texts(), std::vector<std::string>{"No such file or directory"});
}

}  // namespace
