// SPDX-License-Identifier: GPL-3.0-or-later
// The streams that read ahead of a copy and write behind it: every byte lands where it belongs,
// unaligned starts and ends included; a failure is never lost; what was put is written at the
// close. On files the test makes, and on loop devices of 512- and 4096-byte sectors.
#include "platform/linux/blockio/transfer_stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/linux/blockio/open_path.h"
#include "platform/linux/blockio/streamed_handle.h"
#include "support/loop_device.h"
#include "support/temp_dir.h"

namespace {

using linuxplatform::ReadAheadStream;
using linuxplatform::WriteBehindStream;
using linuxplatform::WriteBehindWindow;
using platform::OpenMode;
using testsupport::TempDir;

constexpr std::size_t kBlock = 64 * 1024;

void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An open descriptor, closed when it goes.
class Fd {
 public:
  Fd(const std::string& path, int flags) : fd_(::open(path.c_str(), flags | O_CLOEXEC, 0644)) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  [[nodiscard]] int get() const { return fd_; }

 private:
  int fd_;
};

// Stores the file and drops the range from the page cache, so that its reads go to the disk.
void dropFromCache(int fd, std::uint64_t offset = 0, std::uint64_t bytes = 0) {
  ::fdatasync(fd);
  ::posix_fadvise(fd, static_cast<off_t>(offset), static_cast<off_t>(bytes), POSIX_FADV_DONTNEED);
}

std::vector<std::uint8_t> takeAll(ReadAheadStream& stream, std::size_t chunk) {
  std::vector<std::uint8_t> out;
  std::vector<std::uint8_t> buffer(chunk);
  for (;;) {
    const std::size_t got = stream.take(buffer.data(), chunk);
    out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
    if (got < chunk) return out;
  }
}

TEST(ReadAheadStream, TakesEveryByteFromItsStartToTheEndOfTheData) {
  struct Case {
    std::size_t size;
    std::uint64_t from;
    std::size_t chunk;
    bool cold;  // read from the disk (direct) or from the page cache
  };
  // Chunks that do not divide the blocks; ends that are not aligned; a start that is not aligned
  // (no direct transfer can start there); more blocks than the ring holds.
  for (const Case c :
       {Case{7 * kBlock + 3 * 4096 + 1234, 40960, 40960, true}, Case{7 * kBlock + 3 * 4096 + 1234, 40960, 16384, false},
        Case{5 * kBlock, 512, 1536, true}, Case{kBlock / 2, 0, 40960, true}}) {
    TempDir dir;
    const std::string path = dir.file("source");
    const std::vector<std::uint8_t> data = testsupport::patternBytes(1, c.size);
    writeFile(path, data);
    const Fd plain(path, O_RDONLY);
    const Fd direct(path, O_RDONLY | O_DIRECT);
    if (c.cold) dropFromCache(plain.get());
    ReadAheadStream stream(plain.get(), direct.get(), c.from, c.size, {kBlock, 3, 3});
    EXPECT_EQ(stream.position(), c.from);
    const std::vector<std::uint8_t> taken = takeAll(stream, c.chunk);
    EXPECT_TRUE(taken == std::vector<std::uint8_t>(data.begin() + static_cast<std::ptrdiff_t>(c.from), data.end()))
        << "size " << c.size << " from " << c.from << " chunk " << c.chunk << ": took " << taken.size();
    std::uint8_t byte = 0;
    EXPECT_EQ(stream.take(&byte, 1), 0u);  // past the end: nothing
  }
}

TEST(ReadAheadStream, EndsExactlyWhereAReadFails) {
  // The first two blocks come from the page cache; the third is read through a descriptor that
  // refuses every read. The stream hands over the two blocks, then nothing: the copy reads the
  // rest itself and meets the failure at its own chunk.
  TempDir dir;
  const std::string path = dir.file("source");
  const std::vector<std::uint8_t> data = testsupport::patternBytes(1, 4 * kBlock);
  writeFile(path, data);
  const Fd plain(path, O_RDONLY);
  const Fd refusing(path, O_WRONLY);
  dropFromCache(plain.get());
  std::vector<std::uint8_t> warm(2 * kBlock);
  ASSERT_EQ(::pread(plain.get(), warm.data(), warm.size(), 0), static_cast<ssize_t>(warm.size()));
  dropFromCache(plain.get(), 2 * kBlock);  // what the kernel read ahead
  if (!linuxplatform::pageCacheHolds(plain.get(), 0, 2 * kBlock) ||
      linuxplatform::pageCacheHolds(plain.get(), 2 * kBlock, kBlock)) {
    GTEST_SKIP() << "this system does not tell what the page cache holds";
  }
  ReadAheadStream stream(plain.get(), refusing.get(), 0, data.size(), {kBlock, 2, 2});
  const std::vector<std::uint8_t> taken = takeAll(stream, 40960);
  EXPECT_TRUE(taken == warm) << "took " << taken.size();
}

TEST(WriteBehindStream, WritesEveryPutByteInPlaceAlignedOrNot) {
  struct Case {
    std::uint64_t from;
    std::vector<std::size_t> puts;  // the sizes put one after another; 0 asks for a finish there
  };
  for (const Case& c : {Case{40960, {40960, 40960, 40960, 0, 40960, 16384, 512, 512, 512}},
                        Case{512, {kBlock, 3 * kBlock + 100, 7}}, Case{0, {4096, 4096 * 40, 1234}}}) {
    TempDir dir;
    const std::string path = dir.file("image");
    std::vector<std::uint8_t> expected = testsupport::patternBytes(9, static_cast<std::size_t>(c.from));
    writeFile(path, expected);
    const Fd plain(path, O_RDWR);
    const Fd direct(path, O_WRONLY | O_DIRECT);
    WriteBehindStream stream(plain.get(), direct.get(), c.from, {kBlock, 3, 2}, WriteBehindWindow(4 * kBlock, 2));
    std::uint32_t seed = 2;
    for (const std::size_t size : c.puts) {
      if (size == 0) {
        EXPECT_EQ(stream.finish(), platform::kSuccess);
        continue;
      }
      const std::vector<std::uint8_t> part = testsupport::patternBytes(seed++, size);
      EXPECT_EQ(stream.put(part.data(), part.size()), platform::kSuccess);
      expected.insert(expected.end(), part.begin(), part.end());
      EXPECT_EQ(stream.position(), expected.size());
    }
    EXPECT_EQ(stream.finish(), platform::kSuccess);
    EXPECT_TRUE(readFile(path) == expected) << "from " << c.from << ": " << readFile(path).size() << " bytes";
  }
}

TEST(WriteBehindStream, WritesBuiltInItsRoomMixedWithPutsInPlace) {
  // Sizes that end blocks short of, on and past their ends; negative ones are put, not built.
  for (const std::uint64_t from : {std::uint64_t{40960}, std::uint64_t{512}}) {
    TempDir dir;
    const std::string path = dir.file("image");
    std::vector<std::uint8_t> expected = testsupport::patternBytes(9, static_cast<std::size_t>(from));
    writeFile(path, expected);
    const Fd plain(path, O_RDWR);
    const Fd direct(path, O_WRONLY | O_DIRECT);
    WriteBehindStream stream(plain.get(), direct.get(), from, {kBlock, 3, 2}, WriteBehindWindow(4 * kBlock, 2));
    std::uint32_t seed = 2;
    for (const long size : {40960L, 40960L, -40960L, 24576L, 40960L, 4096L, -7L, 40960L, 512L, -512L, 512L, 40960L}) {
      const std::vector<std::uint8_t> part =
          testsupport::patternBytes(seed++, static_cast<std::size_t>(std::labs(size)));
      if (size < 0) {
        EXPECT_EQ(stream.put(part.data(), part.size()), platform::kSuccess);
      } else {
        void* room = stream.space(part.size());
        ASSERT_NE(room, nullptr);
        std::memcpy(room, part.data(), part.size());
        EXPECT_EQ(stream.commit(part.size()), platform::kSuccess);
      }
      expected.insert(expected.end(), part.begin(), part.end());
      EXPECT_EQ(stream.position(), expected.size());
    }
    // Never split: no room larger than a block, nor than the limit.
    EXPECT_EQ(stream.space(kBlock + 1), nullptr);
    EXPECT_EQ(stream.space(linuxplatform::kSpaceRoom + 1), nullptr);
    EXPECT_EQ(stream.finish(), platform::kSuccess);
    EXPECT_TRUE(readFile(path) == expected) << "from " << from;
  }
}

TEST(WriteBehindStream, AFailedWriteIsGivenBackByTheNextPutAndTheFinish) {
  const Fd full("/dev/full", O_WRONLY);
  if (full.get() < 0) GTEST_SKIP() << "/dev/full is not here";
  WriteBehindStream stream(full.get(), -1, 0, {kBlock, 3, 2}, WriteBehindWindow(4 * kBlock, 2));
  const std::vector<std::uint8_t> part = testsupport::patternBytes(1, kBlock + 10);
  EXPECT_EQ(stream.put(part.data(), 10), platform::kSuccess);  // taken; written behind
  EXPECT_EQ(stream.finish(), static_cast<platform::ErrorCode>(ENOSPC));
  EXPECT_EQ(stream.put(part.data(), part.size()), static_cast<platform::ErrorCode>(ENOSPC));
  EXPECT_EQ(stream.finish(), static_cast<platform::ErrorCode>(ENOSPC));
}

// A copy's write: built in the handle's own room where it offers one (counted in built).
std::size_t copyWrite(platform::BlockHandle& handle, std::uint64_t at, const std::uint8_t* data, std::size_t bytes,
                      int& built) {
  const void* from = data;
  if (void* room = handle.writeSpace(at, bytes)) {
    std::memcpy(room, data, bytes);
    from = room;
    ++built;
  }
  const auto written = handle.writeAt(at, from, bytes);
  return written.ok() ? written.value : 0;
}

// A copy's transfers through the handle: chunks front to back, the end one sector at a time.
std::vector<std::size_t> copyChunks(std::uint64_t bytes, std::size_t chunk, std::size_t sector) {
  std::vector<std::size_t> out;
  std::uint64_t done = 0;
  while (done + chunk < bytes) {
    out.push_back(chunk);
    done += chunk;
  }
  for (; done < bytes; done += sector)
    out.push_back(static_cast<std::size_t>(std::min<std::uint64_t>(sector, bytes - done)));
  return out;
}

TEST(FdHandleStreams, FileWritesThenAWriteElsewhereAndReadsSeeEveryByte) {
  TempDir dir("sektoro", "/var/tmp");  // on a disk: a file in memory takes no stream
  const std::string path = dir.file("image");
  writeFile(path, {});
  const std::vector<std::uint8_t> data = testsupport::patternBytes(1, 9 * (1 << 20) + 5 * 512);
  auto opened = linuxplatform::openPath(path, OpenMode::WriteImage);
  ASSERT_TRUE(opened.ok());
  platform::BlockHandle& image = *opened.value;
  std::uint64_t at = 0;
  int built = 0;
  const std::vector<std::size_t> chunks = copyChunks(data.size(), 40960, 512);
  for (const std::size_t size : chunks) {
    ASSERT_EQ(copyWrite(image, at, data.data() + at, size, built), size);
    at += size;
  }
  EXPECT_EQ(built, static_cast<int>(chunks.size()) - 1);  // every write that follows the one before
  // A room is for its own place only: written elsewhere from it, the write is refused.
  const std::vector<std::uint8_t> head = testsupport::patternBytes(7, 512);
  void* room = image.writeSpace(at, head.size());
  ASSERT_NE(room, nullptr);
  std::memcpy(room, head.data(), head.size());
  EXPECT_EQ(image.writeAt(0, room, head.size()).error, static_cast<platform::ErrorCode>(EINVAL));
  // A write elsewhere and a read in the middle see what was written before them.
  ASSERT_EQ(image.writeAt(0, head.data(), head.size()).value, head.size());
  std::vector<std::uint8_t> middle(40960);
  ASSERT_EQ(image.readAt(1 << 20, middle.data(), middle.size()).value, middle.size());
  EXPECT_TRUE(std::equal(middle.begin(), middle.end(), data.begin() + (1 << 20)));
  EXPECT_EQ(image.length().value, data.size());
  EXPECT_EQ(image.flush(), platform::kSuccess);
  EXPECT_EQ(image.close(), platform::kSuccess);
  std::vector<std::uint8_t> expected = data;
  std::copy(head.begin(), head.end(), expected.begin());
  EXPECT_TRUE(readFile(path) == expected);
}

TEST(FdHandleStreams, AFileInMemoryIsWrittenAtOnce) {
  struct statfs system {};
  if (::statfs("/dev/shm", &system) != 0 || static_cast<unsigned long>(system.f_type) != TMPFS_MAGIC) {
    GTEST_SKIP() << "/dev/shm is no tmpfs here";
  }
  TempDir dir("sektoro", "/dev/shm");
  const std::string path = dir.file("image");
  writeFile(path, {});
  auto opened = linuxplatform::openPath(path, OpenMode::WriteImage);
  ASSERT_TRUE(opened.ok());
  const std::vector<std::uint8_t> data = testsupport::patternBytes(1, 3 * 40960);
  int built = 0;
  for (std::uint64_t at = 0; at < data.size(); at += 40960) {
    ASSERT_EQ(copyWrite(*opened.value, at, data.data() + at, 40960, built), 40960u);
  }
  // Every write is in the file as it returns, with no flush: none waits in a ring for a thread.
  EXPECT_EQ(built, 0);
  EXPECT_TRUE(readFile(path) == data);
  EXPECT_EQ(opened.value->close(), platform::kSuccess);
}

TEST(FdHandleStreams, DevicesOf512And4096ByteSectorsAreWrittenAndReadExactly) {
  const std::string why = testsupport::loopDevicesUnavailable();
  if (!why.empty()) GTEST_SKIP() << why;
  for (const std::uint32_t sector : {512u, 4096u}) {
    // Not a whole number of stream blocks, nor of chunks.
    const std::uint64_t size = (std::uint64_t{9} << 20) + 5 * sector;
    testsupport::LoopDevice loop(size, sector);
    const std::vector<std::uint8_t> data = testsupport::patternBytes(sector, static_cast<std::size_t>(size));
    const std::size_t chunk = 40960;
    {
      // A restore, cancelled after its last write: the close alone must leave every byte there.
      auto opened = linuxplatform::openPath(loop.path(), OpenMode::ReadWriteShared);
      ASSERT_TRUE(opened.ok());
      std::uint64_t at = 0;
      int built = 0;
      for (const std::size_t bytes : copyChunks(size, chunk, sector)) {
        ASSERT_EQ(copyWrite(*opened.value, at, data.data() + at, bytes, built), bytes) << "at " << at;
        at += bytes;
      }
      EXPECT_GT(built, 0);
      EXPECT_EQ(opened.value->close(), platform::kSuccess);
    }
    EXPECT_TRUE(loop.contents() == data) << sector << "-byte sectors";

    // A save from the device with nothing of it in the page cache.
    auto opened = linuxplatform::openPath(loop.path(), OpenMode::ReadShared);
    ASSERT_TRUE(opened.ok());
    const linuxplatform::FdHandle* handle = linuxplatform::plainHandleOf(*opened.value);
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(::ioctl(handle->fd(), BLKFLSBUF, 0), 0);
    std::vector<std::uint8_t> read(data.size());
    std::uint64_t at = 0;
    for (const std::size_t bytes : copyChunks(size, chunk, sector)) {
      ASSERT_EQ(opened.value->readAt(at, read.data() + at, bytes).value, bytes) << "at " << at;
      at += bytes;
    }
    std::uint8_t past = 0;
    EXPECT_EQ(opened.value->readAt(at, &past, 1).value, 0u);  // the device's end
    EXPECT_TRUE(read == data) << sector << "-byte sectors";
  }
}

TEST(FdHandleStreams, WritesPastTheEndOfADeviceFailNeverSucceed) {
  const std::string why = testsupport::loopDevicesUnavailable();
  if (!why.empty()) GTEST_SKIP() << why;
  testsupport::LoopDevice loop(std::uint64_t{1} << 20, 512);
  auto opened = linuxplatform::openPath(loop.path(), OpenMode::ReadWriteShared);
  ASSERT_TRUE(opened.ok());
  const std::vector<std::uint8_t> data = testsupport::patternBytes(1, 2 << 20);
  platform::ErrorCode failure = platform::kSuccess;
  std::uint64_t at = 0;
  for (const std::size_t bytes : copyChunks(data.size(), 40960, 512)) {
    const auto written = opened.value->writeAt(at, data.data() + at, bytes);
    if (!written.ok()) {
      failure = written.error;
      break;
    }
    at += bytes;
  }
  if (failure == platform::kSuccess) failure = opened.value->flush();
  EXPECT_EQ(failure, static_cast<platform::ErrorCode>(ENOSPC)) << "failed after " << at << " bytes";
  static_cast<void>(opened.value->close());
  EXPECT_TRUE(loop.contents() == std::vector<std::uint8_t>(data.begin(), data.begin() + (1 << 20)));
}

TEST(FdHandleStreams, AWriteElsewhereAfterWritesPastTheEndGivesTheirFailureBack) {
  const std::string why = testsupport::loopDevicesUnavailable();
  if (!why.empty()) GTEST_SKIP() << why;
  testsupport::LoopDevice loop(std::uint64_t{1} << 20, 512);
  auto opened = linuxplatform::openPath(loop.path(), OpenMode::ReadWriteShared);
  ASSERT_TRUE(opened.ok());
  const std::vector<std::uint8_t> data = testsupport::patternBytes(1, 2 << 20);
  int built = 0;
  std::uint64_t at = 0;
  // Taken by the stream; nothing of it is written yet.
  for (const std::size_t bytes : copyChunks(data.size(), 40960, 512)) {
    ASSERT_EQ(copyWrite(*opened.value, at, data.data() + at, bytes, built), bytes);
    at += bytes;
  }
  // Asking for room elsewhere must not end the stream and lose what its end meets.
  EXPECT_EQ(opened.value->writeSpace(0, 512), nullptr);
  const auto elsewhere = opened.value->writeAt(0, data.data(), 512);
  const platform::Status failure = elsewhere.ok() ? opened.value->flush() : platform::Status(elsewhere.error);
  EXPECT_EQ(failure, static_cast<platform::ErrorCode>(ENOSPC));
  static_cast<void>(opened.value->close());
}

// A loop device over a file on a small tmpfs of the test's own: the file's last quarter is written
// beforehand, and the file system has room for a quarter more. Written front to back, the first
// part fits, the middle meets a full file system, and the end lands on what is there already: a
// write in the middle fails while later ones, in flight beside it, succeed.
class HoleyDevice {
 public:
  static constexpr std::uint64_t kBytes = std::uint64_t{32} << 20;

  HoleyDevice() : dir_("sektoro-holey") {
    if (!testsupport::runCommand({"mount", "-t", "tmpfs", "-o", "size=16m", "tmpfs", dir_.path().string()}).ok) {
      throw std::runtime_error("cannot mount a tmpfs");
    }
    mounted_ = true;
    const std::string file = dir_.file("backing");
    {
      const Fd backing(file, O_RDWR | O_CREAT);
      if (::ftruncate(backing.get(), static_cast<off_t>(kBytes)) != 0) throw std::runtime_error("ftruncate");
      const std::vector<std::uint8_t> last(kBytes / 4, 0xee);
      if (::pwrite(backing.get(), last.data(), last.size(), static_cast<off_t>(kBytes - last.size())) !=
          static_cast<ssize_t>(last.size())) {
        throw std::runtime_error("cannot fill the backing file's end");
      }
    }
    const testsupport::CommandResult attached = testsupport::runCommand({"losetup", "--find", "--show", file});
    path_ = attached.output.substr(0, attached.output.find('\n'));
    if (!attached.ok || path_.rfind("/dev/loop", 0) != 0) throw std::runtime_error("cannot attach a loop device");
  }
  ~HoleyDevice() {
    if (!path_.empty()) testsupport::runCommand({"losetup", "--detach", path_});
    if (mounted_) testsupport::runCommand({"umount", dir_.path().string()});
  }
  HoleyDevice(const HoleyDevice&) = delete;
  HoleyDevice& operator=(const HoleyDevice&) = delete;
  [[nodiscard]] const std::string& path() const { return path_; }

 private:
  TempDir dir_;
  bool mounted_ = false;
  std::string path_;
};

TEST(FdHandleStreams, AWriteThatFailsInFlightIsReportedWhileLaterOnesSucceed) {
  const std::string why = testsupport::loopDevicesUnavailable();
  if (!why.empty()) GTEST_SKIP() << why;
  const HoleyDevice device;
  auto opened = linuxplatform::openPath(device.path(), OpenMode::ReadWriteShared);
  ASSERT_TRUE(opened.ok());
  const std::vector<std::uint8_t> data = testsupport::patternBytes(5, HoleyDevice::kBytes);
  // The copy goes on until a write or the flush says what failed; it never ends as a success.
  platform::ErrorCode failure = platform::kSuccess;
  std::uint64_t at = 0;
  int built = 0;
  for (const std::size_t bytes : copyChunks(data.size(), linuxplatform::kSpaceRoom, 512)) {
    const void* from = data.data() + at;
    if (void* room = opened.value->writeSpace(at, bytes)) {
      std::memcpy(room, from, bytes);
      from = room;
      ++built;
    }
    const auto written = opened.value->writeAt(at, from, bytes);
    if (!written.ok()) {
      failure = written.error;
      break;
    }
    at += bytes;
  }
  if (failure == platform::kSuccess) failure = opened.value->flush();
  EXPECT_GT(built, 0) << "the writes were streamed";
  EXPECT_TRUE(failure == EIO || failure == ENOSPC) << "failure " << failure << " after " << at << " bytes";
  // Once failed, it stays failed: a flush after it does not turn the copy into a success.
  EXPECT_NE(opened.value->flush(), platform::kSuccess);
  static_cast<void>(opened.value->close());
}

TEST(FdHandleStreams, NothingIsWrittenAfterTheCloseOfACancelledCopyReturns) {
  const std::string why = testsupport::loopDevicesUnavailable();
  if (!why.empty()) GTEST_SKIP() << why;
  // On a disk, so the writes in flight take a while; blocks of the ring are still outstanding
  // when the copy stops.
  const std::uint64_t size = std::uint64_t{96} << 20;
  testsupport::LoopDevice loop(size, 512);
  const std::vector<std::uint8_t> data = testsupport::patternBytes(9, static_cast<std::size_t>(size));
  const std::uint64_t stoppedAt = std::uint64_t{72} << 20;
  {
    auto opened = linuxplatform::openPath(loop.path(), OpenMode::ReadWriteShared);
    ASSERT_TRUE(opened.ok());
    int built = 0;
    std::uint64_t at = 0;
    for (const std::size_t bytes : copyChunks(stoppedAt, linuxplatform::kSpaceRoom, 512)) {
      ASSERT_EQ(copyWrite(*opened.value, at, data.data() + at, bytes, built), bytes);
      at += bytes;
    }
    ASSERT_GT(built, 0);
    // Cancelled here: the job closes the target without its flush.
    EXPECT_EQ(opened.value->close(), platform::kSuccess);
  }
  const std::vector<std::uint8_t> afterClose = loop.contents();
  // Every chunk the copy counted is there, and nothing past where it stopped.
  EXPECT_TRUE(std::equal(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(stoppedAt), afterClose.begin()));
  EXPECT_TRUE(std::all_of(afterClose.begin() + static_cast<std::ptrdiff_t>(stoppedAt), afterClose.end(),
                          [](std::uint8_t b) { return b == 0; }));
  ::usleep(300 * 1000);
  EXPECT_TRUE(loop.contents() == afterClose) << "something was written after the close returned";
}

}  // namespace
