// SPDX-License-Identifier: GPL-3.0-or-later
// The descriptor handle and the Linux device port on temporary files, and on a loop device the
// test makes itself when it runs as root.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/linux/blockio/linux_device_io.h"
#include "platform/linux/blockio/open_path.h"
#include "platform/linux/errno_message.h"
#include "support/pattern_bytes.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using linuxplatform::LinuxDeviceIo;
using platform::OpenMode;

using TempDir = testsupport::TempDir;

// The stream's destructor flushes and closes the file before this returns, so a handle opened on
// the path afterwards meets the complete contents. A file already there is cut to nothing first.
void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Stream buffer iterators take raw bytes, so values that equal whitespace are kept. A file that
// cannot be opened comes back as an empty vector.
std::vector<std::uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Hands every device name to a recorder; opens the file it was told to stand in for one name.
class RecordingResolver : public linuxplatform::DeviceResolver {
 public:
  // Names in the order they were asked for. An empty list proves that the port handled a path
  // without the resolver.
  std::vector<std::string> asked;
  // Fails with ENOENT for every name and mode after recording it, so no real device is ever
  // touched. That error coming out of the port, with the name in the list, shows that the
  // resolver's answer was passed on.
  platform::Result<platform::BlockHandlePtr> openDevice(const std::string& deviceName, OpenMode) override {
    asked.push_back(deviceName);
    return platform::Result<platform::BlockHandlePtr>::failure(ENOENT);
  }
};

TEST(FdHandle, ReadsAndWritesAtOffsetsAndReadsShortAtTheEnd) {
  TempDir dir;
  const std::string path = dir.file("data");
  writeFile(path, testsupport::patternBytes(1, 10000));
  auto opened = linuxplatform::openPath(path, OpenMode::ReadWriteShared);
  ASSERT_TRUE(opened.ok());
  platform::BlockHandle& h = *opened.value;

  // 4096 bytes from offset 1000 end at 5096, well inside the 10000, so this read must come back
  // full.
  std::vector<std::uint8_t> buffer(4096);
  auto read = h.readAt(1000, buffer.data(), buffer.size());
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read.value, 4096u);
  EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), testsupport::patternBytes(1, 10000).begin() + 1000));
  // 8000 + 4096 reaches past 10000, so only 2000 bytes are left to give. A short count is a
  // success here, and callers must look at the value, not just at ok().
  read = h.readAt(8000, buffer.data(), buffer.size());
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read.value, 2000u);  // the end of the file
  // Starting beyond the end is no error either: it succeeds with zero bytes.
  read = h.readAt(20000, buffer.data(), buffer.size());
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read.value, 0u);

  // The write straddles the end: it replaces the last 1000 bytes and adds 2000, so the length
  // becomes 9000 + 3000 = 12000.
  const std::vector<std::uint8_t> ones(3000, 1);
  const auto written = h.writeAt(9000, ones.data(), ones.size());
  ASSERT_TRUE(written.ok());
  EXPECT_EQ(written.value, 3000u);
  EXPECT_EQ(h.length().value, 12000u);
  EXPECT_EQ(h.bytesPerSector().value, linuxplatform::kFileSectorSize);
  EXPECT_EQ(h.flush(), platform::kSuccess);
  EXPECT_EQ(h.close(), platform::kSuccess);
  // Closed: every later call fails, a second close included.
  EXPECT_EQ(h.close(), static_cast<platform::ErrorCode>(EBADF));
  // The buffer is still valid and the size is not zero, so the error can only come from the handle
  // being closed.
  EXPECT_EQ(h.readAt(0, buffer.data(), 1).error, static_cast<platform::ErrorCode>(EBADF));
  EXPECT_EQ(h.flush(), static_cast<platform::ErrorCode>(EBADF));

  // The first 9000 pattern bytes must be untouched, with the 3000 ones directly after them.
  std::vector<std::uint8_t> expected = testsupport::patternBytes(1, 10000);
  expected.resize(9000);
  expected.insert(expected.end(), ones.begin(), ones.end());
  EXPECT_EQ(readFile(path), expected);
}

TEST(FdHandle, ReadingModesCannotWriteAndVolumeQueriesAreNotHere) {
  TempDir dir;
  const std::string path = dir.file("ro");
  writeFile(path, testsupport::patternBytes(1, 512));
  for (const OpenMode mode : {OpenMode::ReadShared, OpenMode::ReadImage}) {
    auto opened = linuxplatform::openPath(path, mode);
    ASSERT_TRUE(opened.ok());
    const std::uint8_t byte = 1;
    // The open itself succeeds in both modes; the refusal shows only at the write, with the code
    // Linux gives for a descriptor not open for writing.
    EXPECT_EQ(opened.value->writeAt(0, &byte, 1).error, static_cast<platform::ErrorCode>(EBADF));
    EXPECT_EQ(opened.value->diskNumber().error, static_cast<platform::ErrorCode>(ENOTSUP));
    EXPECT_EQ(opened.value->dismount(), static_cast<platform::ErrorCode>(ENOTSUP));
    // Locking gets a different code from the volume queries because it does work on block devices:
    // ENOTBLK says that this handle is a plain file.
    EXPECT_EQ(opened.value->lock(), static_cast<platform::ErrorCode>(ENOTBLK));
  }
  EXPECT_EQ(readFile(path), testsupport::patternBytes(1, 512));
}

TEST(FdHandle, WriteToAFullFileSystemFailsWithItsCode) {
  // /dev/full takes no byte: every write fails with ENOSPC.
  auto opened = linuxplatform::openPath("/dev/full", OpenMode::WriteImage);
  if (!opened.ok()) GTEST_SKIP() << "/dev/full is not here";
  const std::vector<std::uint8_t> data(4096, 1);
  EXPECT_EQ(opened.value->writeAt(0, data.data(), data.size()).error, static_cast<platform::ErrorCode>(ENOSPC));
}

TEST(LinuxDeviceIo, FilesAreCreatedOnlyWhereNoNameIsAndNeverThroughALink) {
  TempDir dir;
  RecordingResolver resolver;
  LinuxDeviceIo io(resolver);
  const std::string path = dir.file("image.dskraw");
  const std::string existing = dir.file("existing");
  writeFile(existing, testsupport::patternBytes(1, 5000));
  EXPECT_TRUE(io.fileExists(existing));
  EXPECT_EQ(io.createNew(existing).error, platform::kErrorFileExists);
  EXPECT_EQ(readFile(existing), testsupport::patternBytes(1, 5000)) << "an existing file keeps what it holds";
  // This text is the port's own, not the system's wording for EEXIST.
  EXPECT_EQ(io.systemMessage(platform::kErrorFileExists), "File name exists!");

  EXPECT_FALSE(io.fileExists(dir.file("none")));
  EXPECT_FALSE(io.fileExists(dir.file("")));  // the directory itself is no file
  // A link takes its name whether or not it leads anywhere, and nothing is made where it leads.
  fs::create_symlink(existing, dir.file("link"));
  EXPECT_TRUE(io.fileExists(dir.file("link")));
  EXPECT_EQ(io.createNew(dir.file("link")).error, platform::kErrorFileExists);
  // A check that followed the link would find nothing here and call the name free, and a create
  // that followed it would make the target. Both must judge the link itself.
  fs::create_symlink(dir.file("target"), dir.file("dangling"));
  EXPECT_TRUE(io.fileExists(dir.file("dangling")));
  EXPECT_EQ(io.createNew(dir.file("dangling")).error, platform::kErrorFileExists);
  EXPECT_FALSE(fs::exists(dir.file("target")));
  EXPECT_EQ(readFile(existing), testsupport::patternBytes(1, 5000));

  auto missing = io.open(dir.file("none"), OpenMode::ReadShared);
  EXPECT_EQ(missing.error, static_cast<platform::ErrorCode>(ENOENT));
  EXPECT_EQ(io.systemMessage(missing.error), "No such file or directory");
  // A missing parent folder must not be mistaken for a name that is taken.
  EXPECT_EQ(io.createNew(dir.file("no/such/dir/file")).error, static_cast<platform::ErrorCode>(ENOENT));
  EXPECT_FALSE(io.systemMessage(0).empty());

  auto image = io.createNew(path);
  ASSERT_TRUE(image.ok());
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // The mask drops the file type bits from st_mode and keeps the permission, set-id and sticky
  // bits, so none of those may be set beyond owner read and write.
  EXPECT_EQ(info.st_mode & 07777, 0600u) << "an image is its owner's alone to read";
  const std::vector<std::uint8_t> data = testsupport::patternBytes(1, 1024);
  ASSERT_TRUE(image.value->writeAt(0, data.data(), data.size()).ok());
  EXPECT_EQ(image.value->close(), platform::kSuccess);
  EXPECT_EQ(readFile(path), data);
  // Covers every call above, the failed ones too: ordinary paths never reach the resolver.
  EXPECT_TRUE(resolver.asked.empty());
}

TEST(LinuxDeviceIo, DeviceNamesGoToTheResolver) {
  RecordingResolver resolver;
  LinuxDeviceIo io(resolver);
  EXPECT_EQ(io.open("\\\\.\\PhysicalDrive1", OpenMode::ReadShared).error, static_cast<platform::ErrorCode>(ENOENT));
  EXPECT_EQ(io.open("\\\\.\\C:", OpenMode::ReadWriteShared).error, static_cast<platform::ErrorCode>(ENOENT));
  // The names arrive unchanged, backslashes included, once per open and in call order.
  EXPECT_EQ(resolver.asked, (std::vector<std::string>{"\\\\.\\PhysicalDrive1", "\\\\.\\C:"}));
}

TEST(ErrnoMessage, TextsOfTheSystem) {
  EXPECT_EQ(linuxplatform::errnoMessage(ENOSPC), "No space left on device");
  EXPECT_EQ(linuxplatform::errnoMessage(EACCES), "Permission denied");
  EXPECT_FALSE(linuxplatform::errnoMessage(99999).empty());  // "Unknown error 99999": defined
}

// A loop device over a file of the test's own, detached again whatever happens.
class LoopDevice {
 public:
  // losetup picks a free device and prints its path, which is read back through the pipe. Any
  // failure leaves the path empty instead of throwing, so callers must check path() before use.
  // The backing name goes into a shell command in single quotes and must not contain one.
  LoopDevice(const std::string& backing, int sectorSize) {
    const std::string command =
        "losetup --find --show --sector-size " + std::to_string(sectorSize) + " '" + backing + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return;
    std::array<char, 128> line{};
    // No output means no device. Otherwise the line ends in a newline, trimmed below:
    // "/dev/loop0\n" becomes "/dev/loop0".
    if (std::fgets(line.data(), static_cast<int>(line.size()), pipe) != nullptr) path_ = line.data();
    ::pclose(pipe);
    while (!path_.empty() && (path_.back() == '\n' || path_.back() == ' ')) path_.pop_back();
  }
  ~LoopDevice() {
    // An empty path means nothing was attached, so there is nothing to detach.
    if (!path_.empty()) std::system(("losetup --detach '" + path_ + "' 2>/dev/null").c_str());
  }
  // A copy would detach the same device a second time, perhaps after someone else had been given
  // it.
  LoopDevice(const LoopDevice&) = delete;
  LoopDevice& operator=(const LoopDevice&) = delete;
  [[nodiscard]] const std::string& path() const { return path_; }

 private:
  std::string path_;
};

TEST(FdHandle, BlockDeviceSectorSizeLengthAndExclusiveLock) {
  if (::geteuid() != 0) GTEST_SKIP() << "loop devices need root";
  TempDir dir;
  const std::string backing = dir.file("backing");
  // 256 sectors of 4096 bytes, 1 MiB, so the device's length is exactly the file's.
  writeFile(backing, testsupport::patternBytes(1, 4096 * 256));
  // Declared after the folder and so destroyed before it: the device is detached while its backing
  // file still exists.
  const LoopDevice loop(backing, 4096);
  // rfind from position 0 is a prefix test. An empty path fails it too, so a failed attach skips
  // the test.
  if (loop.path().rfind("/dev/loop", 0) != 0) GTEST_SKIP() << "no loop device available";

  auto first = linuxplatform::openPath(loop.path(), OpenMode::ReadWriteShared);
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(first.value->bytesPerSector().value, 4096u);
  EXPECT_EQ(first.value->length().value, 4096u * 256);
  // Offset and size are multiples of the 4096-byte sector: the read covers the second and third
  // sectors.
  std::vector<std::uint8_t> buffer(8192);
  ASSERT_EQ(first.value->readAt(4096, buffer.data(), buffer.size()).value, 8192u);
  EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), testsupport::patternBytes(1, 4096 * 256).begin() + 4096));

  // Opening twice is allowed; only lock() keeps the two handles apart.
  auto second = linuxplatform::openPath(loop.path(), OpenMode::ReadWriteShared);
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(first.value->lock(), platform::kSuccess);
  EXPECT_EQ(second.value->lock(), static_cast<platform::ErrorCode>(EBUSY));  // held by the first
  EXPECT_EQ(first.value->close(), platform::kSuccess);                       // the close lets go
  // The earlier EBUSY leaves the second handle usable: the same call succeeds once the first is
  // closed.
  EXPECT_EQ(second.value->lock(), platform::kSuccess);
  EXPECT_EQ(second.value->flush(), platform::kSuccess);
}

}  // namespace
