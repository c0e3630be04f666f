// SPDX-License-Identifier: GPL-3.0-or-later
// Buffered writes to a disk that fails in the middle: the kernel reports a failed write-out once
// per open file, to whichever call waits for it first. The early write-out's wait is that call
// while a copy streams, so it must fail the copy; the final flush would otherwise find nothing and
// the copy would end as a success with the disk's middle never written. On a loop device over the
// faulty FUSE file system, opened without direct I/O as a descriptor udisks2 hands out may be.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/blockio/streamed_handle.h"
#include "platform/linux/blockio/transfer_stream.h"
#include "support/faulty_storage.h"
#include "support/pattern_bytes.h"

namespace {

using linuxplatform::WriteBehindStream;
using linuxplatform::WriteBehindWindow;

const std::string kFuse = SEKTORO_FAULTY_FUSE_PATH;
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr std::uint64_t kDiskBytes = 64 * kMiB;
constexpr std::size_t kChunk = 40 * 512;

// Writes the disk front to back in the copy's chunks through write, then stores it through store:
// the first failure either gave.
template <typename Write, typename Store>
platform::ErrorCode copyOnto(Write write, Store store) {
  const std::vector<std::uint8_t> data = testsupport::patternBytes(11, kChunk);
  for (std::uint64_t at = 0; at < kDiskBytes; at += kChunk) {
    const std::size_t bytes = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, kDiskBytes - at));
    if (const platform::ErrorCode failed = write(at, data.data(), bytes); failed != platform::kSuccess) return failed;
  }
  return store();
}

TEST(BufferedWriteError, AWriteOutThatFailsInTheMiddleFailsTheCopy) {
  if (const std::string why = testsupport::faultyStorageUnavailable(kFuse); !why.empty()) GTEST_SKIP() << why;
  const std::string middle = std::to_string(24 * kMiB) + ":" + std::to_string(28 * kMiB) + ":" + std::to_string(EIO);
  for (const bool ring : {true, false}) {
    SCOPED_TRACE(ring ? "the write-behind ring" : "plain writes with the kernel's early write-out");
    testsupport::FaultyStorage storage(kFuse, {"write:" + middle});
    storage.makeFile("disk", kDiskBytes, 0, true);
    const std::string loop = storage.attachLoop("disk");
    const int fd = ::open(loop.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    platform::ErrorCode failed = platform::kSuccess;
    if (ring) {
      // No direct descriptor: one worker writes through the page cache and writes out behind.
      WriteBehindStream stream(fd, -1, 0, linuxplatform::kWriteStream, WriteBehindWindow(8 * kMiB, 4));
      failed =
          copyOnto([&](std::uint64_t, const void* data, std::size_t bytes) { return stream.put(data, bytes).code; },
                   [&]() { return stream.finish().code; });
      ::close(fd);
    } else {
      // A handle that does not stream (a drive whose reads past the data retry for long).
      linuxplatform::StreamedHandle handle(std::make_unique<linuxplatform::FdHandle>(fd, loop), false);
      failed = copyOnto(
          [&](std::uint64_t at, const void* data, std::size_t bytes) {
            const platform::Result<std::size_t> written = handle.writeAt(at, data, bytes);
            return written.ok() ? platform::kSuccess : written.error;
          },
          [&]() { return handle.flush().code; });
      static_cast<void>(handle.close());
    }
    EXPECT_EQ(failed, static_cast<platform::ErrorCode>(EIO));
  }
}

}  // namespace
