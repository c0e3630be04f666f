// SPDX-License-Identifier: GPL-3.0-or-later
// What a compressed save holds in memory: the source's read ring, the compressor's jobs and the
// ring that writes the compressed image, within the 64 MiB a save may take; and a read ring that
// has given its last block goes at once, not with its handle (a Verify keeps the source open
// while it reads the image back).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/codec/zstd_encoder_shape.h"
#include "platform/linux/blockio/fd_handle.h"
#include "platform/linux/blockio/streamed_handle.h"
#include "platform/linux/blockio/transfer_stream.h"
#include "support/pattern_bytes.h"
#include "support/temp_dir.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers' allocator's count (their runtime's interface; GCC ships no header for it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();  // NOLINT(bugprone-reserved-identifier)
#endif

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

constexpr std::size_t ringBytes(linuxplatform::StreamShape shape) { return shape.block * shape.depth; }

TEST(CompressedSaveMemory, TheRingsAndTheCompressorFitTheSavesBudget) {
  // The program besides: its code and libraries (about 10 MiB resident), the copy's chunk, the
  // encoder's own 1 MiB of output, threads' stacks and a Verify's hashing (the few MiB queued to
  // its thread while the copy runs).
  constexpr std::size_t kSaveBudget = 64 * kMiB;
  constexpr std::size_t kProgram = 16 * kMiB;
  const std::size_t save =
      ringBytes(linuxplatform::kReadStream) + ringBytes(linuxplatform::kCompressedWriteStream) + codec::kEncoderMemory;
  EXPECT_LE(save + kProgram, kSaveBudget)
      << "read ring " << ringBytes(linuxplatform::kReadStream) / kMiB << " MiB, compressed write ring "
      << ringBytes(linuxplatform::kCompressedWriteStream) / kMiB << " MiB, compressor " << codec::kEncoderMemory / kMiB
      << " MiB";
  // The compressed image's ring keeps as many writes in flight as a plain image's.
  EXPECT_EQ(linuxplatform::kCompressedWriteStream.workers, linuxplatform::kWriteStream.workers);
}

// The bytes the program's allocations hold now: the sanitizers' allocator where one runs, else
// glibc's (all its arenas, and the blocks it mapped on their own).
std::size_t heapInUse() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = ::mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

TEST(CompressedSaveMemory, AReadRingThatHasGivenItsLastBlockGoesBeforeItsHandle) {
  const testsupport::TempDir dir("sektoro-ring", "/var/tmp");
  const std::string path = (dir.path() / "source.bin").string();
  const std::vector<std::uint8_t> data = testsupport::patternBytes(7, 24 * kMiB);
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // Read from the disk, not the page cache: only then is a ring streamed.
  ::fdatasync(fd);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  linuxplatform::StreamedHandle handle(std::make_unique<linuxplatform::FdHandle>(fd, path), true);
  std::vector<std::uint8_t> back(data.size());
  const std::size_t before = heapInUse();
  std::size_t most = before;
  for (std::size_t at = 0; at < data.size(); at += kMiB) {
    const auto read = handle.readAt(at, back.data() + at, kMiB);
    ASSERT_TRUE(read.ok());
    ASSERT_EQ(read.value, kMiB);
    if (at + kMiB < data.size()) most = std::max(most, heapInUse());
  }
  EXPECT_TRUE(back == data);
  EXPECT_GE(most, before + linuxplatform::kReadStream.block) << "no ring was streamed: the file came from the cache";
  EXPECT_LT(heapInUse(), before + kMiB) << "the ring outlived its last block";
}

}  // namespace
