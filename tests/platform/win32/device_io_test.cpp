// SPDX-License-Identifier: GPL-3.0-or-later
// The kernel32 ports on files of the test's own (under Wine, in the prefix's temporary folder).
// No device is ever opened for writing here.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "platform/win32/long_path.h"
#include "platform/win32/text.h"
#include "platform/win32/win_device_io.h"
#include "platform/win32/win_shell.h"
#include "platform/win32/windows_api.h"

namespace wintest {
namespace {

class WinFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t folder[MAX_PATH] = {};
    ASSERT_GT(GetTempPathW(MAX_PATH, folder), 0u);
    path = win32::narrow(folder) + "sektoro_win_test_" + std::to_string(GetCurrentProcessId()) + ".dskraw";
  }
  void TearDown() override { DeleteFileW(win32::widen(path).c_str()); }

  win32::WinDeviceIo io;
  std::string path;
};

TEST_F(WinFiles, CreatedImageIsWrittenFlushedAndReadBack) {
  std::array<unsigned char, 1024> sectors{};
  for (std::size_t i = 0; i < sectors.size(); ++i) sectors[i] = static_cast<unsigned char>(i * 7);
  {
    auto image = io.createNew(path);
    ASSERT_TRUE(image.ok()) << image.error;
    EXPECT_TRUE(io.fileExists(path));
    // A name that exists is never created over, and its file keeps what it holds.
    const auto again = io.createNew(path);
    EXPECT_EQ(again.error, platform::kErrorFileExists);
    auto written = image.value->writeAt(512, sectors.data(), sectors.size());
    ASSERT_TRUE(written.ok());
    EXPECT_EQ(written.value, sectors.size());
    EXPECT_EQ(image.value->flush(), platform::kSuccess);
    EXPECT_EQ(image.value->close(), platform::kSuccess);
    EXPECT_NE(image.value->close(), platform::kSuccess) << "a closed handle stays closed";
  }
  auto image = io.open(path, platform::OpenMode::ReadImage);
  ASSERT_TRUE(image.ok());
  auto length = image.value->length();
  ASSERT_TRUE(length.ok());
  EXPECT_EQ(length.value, 1536u);
  std::array<unsigned char, 1024> back{};
  auto read = image.value->readAt(512, back.data(), back.size());
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read.value, back.size());
  EXPECT_EQ(back, sectors);
  // At and past the end a read succeeds with fewer bytes or none.
  read = image.value->readAt(1024, back.data(), back.size());
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read.value, 512u);
  read = image.value->readAt(4096, back.data(), back.size());
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read.value, 0u);
}

// Through the system's own calls (positioned transfers from the streams' threads, the sparse
// flag, the end set at the flush): a sparse image of data and zero MiBs, saved chunk by chunk and
// read back chunk by chunk, is what was saved.
TEST_F(WinFiles, ASparseImageOfDataAndZerosReadsBackAsSaved) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  constexpr std::size_t kChunk = 40960;
  std::vector<unsigned char> data(9 * kMiB, 0);  // zeros after the 6th MiB: the end is set at the flush
  for (std::size_t i = 0; i < 2 * kMiB; ++i) data[i] = static_cast<unsigned char>(i * 13 + (i >> 12));
  for (std::size_t i = 4 * kMiB; i < 5 * kMiB + 77; ++i) data[i] = static_cast<unsigned char>(i ^ 0x77);
  {
    auto image = io.createImage(path, platform::ImageStorage::SparseRaw);
    ASSERT_TRUE(image.ok()) << image.error;
    for (std::size_t at = 0; at < data.size(); at += kChunk) {
      const std::size_t bytes = std::min(kChunk, data.size() - at);
      const auto written = image.value->writeAt(at, data.data() + at, bytes);
      ASSERT_TRUE(written.ok()) << written.error;
      ASSERT_EQ(written.value, bytes);
    }
    ASSERT_EQ(image.value->flush(), platform::kSuccess);
    ASSERT_EQ(image.value->close(), platform::kSuccess);
  }
  auto image = io.open(path, platform::OpenMode::ReadImage);
  ASSERT_TRUE(image.ok());
  const auto length = image.value->length();
  ASSERT_TRUE(length.ok());
  EXPECT_EQ(length.value, data.size());
  std::vector<unsigned char> back(data.size() + kChunk, 0xEE);
  std::size_t at = 0;
  for (;;) {
    const auto read = image.value->readAt(at, back.data() + at, kChunk);
    ASSERT_TRUE(read.ok()) << read.error;
    at += read.value;
    if (read.value < kChunk) break;
  }
  EXPECT_EQ(at, data.size());
  back.resize(data.size());
  EXPECT_TRUE(back == data);
}

TEST_F(WinFiles, ShareModesOfEachUseHold) {
  auto writer = io.createNew(path);
  ASSERT_TRUE(writer.ok());
  // The image being written may be read by others, never written by them.
  EXPECT_TRUE(io.open(path, platform::OpenMode::ReadShared).ok());
  auto second = io.open(path, platform::OpenMode::ReadWriteShared);
  EXPECT_EQ(second.error, static_cast<platform::ErrorCode>(ERROR_SHARING_VIOLATION));
}

TEST_F(WinFiles, FailuresCarryTheSystemsCodeAndText) {
  auto missing = io.open(path + ".none", platform::OpenMode::ReadImage);
  EXPECT_FALSE(missing.ok());
  EXPECT_EQ(missing.error, static_cast<platform::ErrorCode>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(missing.value);
  EXPECT_FALSE(io.fileExists(path + ".none"));
  const std::string text = io.systemMessage(ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n') << "the system's closing line break is kept";
}

TEST_F(WinFiles, AFolderIsNoFile) {
  wchar_t folder[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, folder);
  EXPECT_FALSE(io.fileExists(win32::narrow(folder)));
}

TEST(WinShell, RootAndFreeSpaceOfAPathsVolume) {
  win32::WinShell shell;
  wchar_t folder[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, folder);
  const std::string temp = win32::narrow(folder);
  // The volume of the file's own folder: a root the folder lies under.
  const std::string root = shell.volumeRootOf(temp + "disk.dskraw");
  ASSERT_FALSE(root.empty());
  EXPECT_EQ(temp.rfind(root, 0), 0u) << root;
  EXPECT_EQ(root.back(), '\\');
  auto free = shell.freeBytes(root);
  ASSERT_TRUE(free.ok()) << free.error;
  EXPECT_GT(free.value, 0u);
  const int type = shell.driveType(root[0] - 'A');
  EXPECT_GE(type, platform::kDriveNoRootDir);
  EXPECT_LE(type, platform::kDriveRamdisk);
  EXPECT_NE(type, platform::kDriveCdrom);
}

// Folders made for one test, removed deepest first however the test ends.
struct MadeFolders {
  std::vector<std::string> folders;
  std::string file;
  ~MadeFolders() {
    if (!file.empty()) DeleteFileW(win32::longPath(file).c_str());
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) RemoveDirectoryW(win32::longPath(*it).c_str());
  }
};

TEST(WinLongPaths, AnImagePastMaxPathIsMadeWrittenReadAndMeasured) {
  wchar_t temp[MAX_PATH] = {};
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  MadeFolders made;
  std::string folder = win32::narrow(temp) + "sektoro_" + std::to_string(GetCurrentProcessId()) + "\\";
  while (folder.size() < 320) {
    made.folders.push_back(folder);
    ASSERT_TRUE(CreateDirectoryW(win32::longPath(folder).c_str(), nullptr)) << GetLastError();
    folder += "a_folder_with_a_rather_long_name_" + std::to_string(made.folders.size()) + "\\";
  }
  made.folders.push_back(folder);
  ASSERT_TRUE(CreateDirectoryW(win32::longPath(folder).c_str(), nullptr)) << GetLastError();
  made.file = folder + "image.dskraw";
  ASSERT_GT(made.file.size(), static_cast<std::size_t>(MAX_PATH));

  win32::WinDeviceIo io;
  EXPECT_FALSE(io.fileExists(made.file));
  const std::vector<unsigned char> sectors(4096, 0xA5);
  {
    auto image = io.createNew(made.file);
    ASSERT_TRUE(image.ok()) << image.error;
    EXPECT_TRUE(io.fileExists(made.file));
    ASSERT_TRUE(image.value->writeAt(0, sectors.data(), sectors.size()).ok());
    EXPECT_EQ(image.value->flush(), platform::kSuccess);
  }
  auto image = io.open(made.file, platform::OpenMode::ReadImage);
  ASSERT_TRUE(image.ok()) << image.error;
  EXPECT_EQ(image.value->length().value, sectors.size());
  EXPECT_EQ(image.value->close(), platform::kSuccess);

  // Its free space is the temporary folder's volume's.
  win32::WinShell shell;
  const std::string root = shell.volumeRootOf(made.file);
  EXPECT_EQ(root, shell.volumeRootOf(win32::narrow(temp) + "x.dskraw"));
  EXPECT_TRUE(shell.freeBytes(root).ok());
}

TEST(WinLongPaths, PrefixFollowsThePathsForm) {
  EXPECT_EQ(win32::longPath("C:\\images\\disk.dskraw"), L"\\\\?\\C:\\images\\disk.dskraw");
  EXPECT_EQ(win32::longPath("C:/images/./old/../disk.dskraw"), L"\\\\?\\C:\\images\\disk.dskraw");
  EXPECT_EQ(win32::longPath("\\\\server\\share\\disk.dskraw"), L"\\\\?\\UNC\\server\\share\\disk.dskraw");
  EXPECT_EQ(win32::longPath("\\\\.\\PhysicalDrive1"), L"\\\\.\\PhysicalDrive1");
  EXPECT_EQ(win32::longPath("\\\\?\\C:\\x"), L"\\\\?\\C:\\x");
}

}  // namespace
}  // namespace wintest
