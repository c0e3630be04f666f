// SPDX-License-Identifier: GPL-3.0-or-later
// The files a job opens by their path: only plain files, never waited on, bound to what the name
// reached when it was asked about; and a created file read back through its own descriptor
// whatever its name has come to mean.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "platform/linux/blockio/linux_device_io.h"
#include "support/loop_device.h"
#include "support/pattern_bytes.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using linuxplatform::LinuxDeviceIo;
using platform::OpenMode;

class NoDevices : public linuxplatform::DeviceResolver {
 public:
  platform::Result<platform::BlockHandlePtr> openDevice(const std::string&, OpenMode) override {
    return platform::Result<platform::BlockHandlePtr>::failure(ENOENT);
  }
};

// Read as a read-back reads: into an aligned buffer, whole aligned pieces.
std::vector<std::uint8_t> readAll(platform::BlockHandle& handle, std::size_t bytes) {
  constexpr std::align_val_t kAlign{platform::kReadBackAlignment};
  auto* buffer = static_cast<std::uint8_t*>(::operator new[](bytes, kAlign));
  const platform::Result<std::size_t> got = handle.readAt(0, buffer, bytes);
  std::vector<std::uint8_t> read(buffer, buffer + (got.ok() ? got.value : 0));
  ::operator delete[](buffer, kAlign);
  return read;
}

// A pipe (no writer: an open without O_NONBLOCK would wait for ever), a device and a folder are no
// image; a link to a plain file is followed, and the handle answers to the name's identity.
TEST(JobFiles, OnlyPlainFilesAreOpenedAndNothingWaits) {
  const testsupport::TempDir dir;
  NoDevices resolver;
  LinuxDeviceIo io(resolver);
  ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
  fs::create_directory(dir.file("folder"));
  for (const std::string& name : {dir.file("pipe"), std::string("/dev/zero"), dir.file("folder")}) {
    for (const OpenMode mode : {OpenMode::ReadImage, OpenMode::ReadShared, OpenMode::ReadBack}) {
      SCOPED_TRACE(name);
      EXPECT_EQ(io.open(name, mode).error, platform::kErrorNotAFile);
    }
  }
  const std::vector<std::uint8_t> bytes = testsupport::patternBytes(5, 8192);
  testsupport::writeFile(dir.file("image"), bytes);
  fs::create_symlink(dir.file("image"), dir.file("link"));
  const std::string seen = io.identityOf(dir.file("link"));
  platform::Result<platform::BlockHandlePtr> opened = io.open(dir.file("link"), OpenMode::ReadImage);
  ASSERT_TRUE(opened.ok());
  EXPECT_EQ(opened.value->identity(), seen);
  EXPECT_EQ(readAll(*opened.value, bytes.size()), bytes);

  // The link pointed elsewhere: its identity is another, though the link itself is the same.
  testsupport::writeFile(dir.file("other"), bytes);
  fs::remove(dir.file("link"));
  fs::create_symlink(dir.file("other"), dir.file("link"));
  EXPECT_NE(io.identityOf(dir.file("link")), seen);
}

// The read-back of a created file reads that file, after its name was taken by a pipe or a link
// to a device, and says which file it is.
TEST(JobFiles, ACreatedFileIsReadBackThroughItsOwnDescriptor) {
  const testsupport::TempDir dir;
  NoDevices resolver;
  LinuxDeviceIo io(resolver);
  const std::vector<std::uint8_t> bytes = testsupport::patternBytes(6, 1u << 20);
  for (const bool pipe : {true, false}) {
    SCOPED_TRACE(pipe ? "a pipe" : "a link to a device");
    const std::string name = dir.file(pipe ? "made-pipe" : "made-link");
    platform::Result<platform::BlockHandlePtr> made = io.createImage(name, platform::ImageStorage::Plain);
    ASSERT_TRUE(made.ok());
    const platform::BlockHandle::ReadBackOpener readBack = made.value->readBackOpener();
    ASSERT_TRUE(readBack);
    ASSERT_TRUE(made.value->writeAt(0, bytes.data(), bytes.size()).ok());
    ASSERT_EQ(made.value->flush(), platform::kSuccess);
    ASSERT_EQ(made.value->close(), platform::kSuccess);
    fs::rename(name, name + ".moved");
    if (pipe) {
      ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
    } else {
      fs::create_symlink("/dev/zero", name);
    }
    platform::Result<platform::BlockHandlePtr> opened = readBack();
    ASSERT_TRUE(opened.ok());
    EXPECT_EQ(readAll(*opened.value, bytes.size()), bytes);
    const std::string written = opened.value->identity();
    EXPECT_EQ(io.identityOf(name + ".moved"), written);
    EXPECT_NE(io.identityOf(name), written);
    EXPECT_FALSE(readBack().ok()) << "opened once";
  }
}

}  // namespace
