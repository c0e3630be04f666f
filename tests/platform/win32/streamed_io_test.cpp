// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows handle's read-ahead and write-behind, on stand-ins for the disks Wine does not have:
// a chunked copy reaches the disk exactly and in large transfers, a write that fails in flight
// fails the copy, a cancelled copy's close gives up what is not written and cancels what a dead
// card holds, leaving nothing to be written after it, a cancel from another thread ends what the
// copy's own thread waits for, and a sparse
// image leaves its zero MiBs unwritten.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "copyengine/copy_core.h"
#include "copyengine/page_aligned.h"
#include "platform/win32/fake_kernel.h"
#include "platform/win32/win_device_io.h"

namespace wintest {
namespace {

constexpr std::uint64_t kMiB = 1 << 20;
constexpr const char* kDisk = "\\\\.\\PhysicalDrive1";
constexpr const char* kImage = "Z:\\img.dskraw";
constexpr const wchar_t* kImagePath = L"\\\\?\\Z:\\img.dskraw";

std::vector<unsigned char> pattern(std::size_t count, unsigned seed) {
  std::vector<unsigned char> out(count);
  for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<unsigned char>((i * 31 + seed) ^ (i >> 11) ^ 0x5A);
  return out;
}

// Writes data from offset 0 on as the copy does, chunk by chunk: built in the handle's own room
// where it offers some. The first failure, with how far the writes got before it.
struct Written {
  platform::ErrorCode error = platform::kSuccess;
  std::uint64_t acceptedFrom = 0;  // bytes taken at or past the offset asked about
  std::uint64_t bytes = 0;         // bytes the handle took
  int built = 0;                   // chunks built in the handle's room
};

Written copyInto(platform::BlockHandle& handle, const std::vector<unsigned char>& data, std::size_t chunk,
                 std::uint64_t countFrom = UINT64_MAX) {
  Written out;
  for (std::uint64_t at = 0; at < data.size(); at += chunk) {
    const std::size_t bytes = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, data.size() - at));
    void* space = handle.writeSpace(at, bytes);
    const void* from = data.data() + at;
    if (space != nullptr) {
      std::memcpy(space, from, bytes);
      from = space;
      ++out.built;
    }
    const platform::Result<std::size_t> written = handle.writeAt(at, from, bytes);
    if (!written.ok()) {
      out.error = written.error;
      return out;
    }
    out.bytes += written.value;
    if (at >= countFrom) out.acceptedFrom += written.value;
  }
  return out;
}

// Windows on disk 0; disk 1 is the stand-in written and read here.
class WinStreams : public ::testing::Test {
 protected:
  void SetUp() override {
    kernel.volumes = {{L"\\\\?\\Volume{1}", {0}}};
    kernel.mountPointVolume[L"C:\\"] = L"\\\\?\\Volume{1}\\";
    FakeDisk disk;
    disk.guid = GUID{0x4321, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    disk.length = diskBytes;
    kernel.disks[1] = disk;
  }

  // The disk as a restore opens it, once the listing has seen it.
  platform::BlockHandlePtr openDisk() {
    auto probed = io.open(kDisk, platform::OpenMode::Probe);
    EXPECT_TRUE(probed.ok()) << probed.error;
    if (!probed.ok()) return nullptr;
    EXPECT_EQ(probed.value->close(), platform::kSuccess);
    auto opened = io.open(kDisk, platform::OpenMode::ReadWriteShared);
    EXPECT_TRUE(opened.ok()) << opened.error;
    return std::move(opened.value);
  }

  // The bytes of disk 1; never-written sectors read 0xA5.
  std::vector<unsigned char> diskContents() {
    std::vector<unsigned char> out(static_cast<std::size_t>(diskBytes), 0xA5);
    for (const auto& [sector, bytes] : kernel.disks[1].sectors) {
      std::copy(bytes.begin(), bytes.end(), out.begin() + static_cast<std::ptrdiff_t>(sector * 512));
    }
    return out;
  }

  // Not a whole number of stream blocks, nor of chunks.
  std::uint64_t diskBytes = 9 * kMiB + 5 * 512;
  FakeKernel kernel;
  win32::WinDeviceIo io{kernel};
};

TEST_F(WinStreams, AChunkedRestoreAndItsReadBackAreExactAndMovedInLargeTransfers) {
  for (const std::size_t chunk : {std::size_t{40960}, std::size_t{7 * 512}}) {
    SCOPED_TRACE(chunk);
    SetUp();
    kernel.disks[1].sectors.clear();
    kernel.diskWrites.clear();
    kernel.diskReads.clear();
    const std::vector<unsigned char> data = pattern(static_cast<std::size_t>(diskBytes), static_cast<unsigned>(chunk));
    platform::BlockHandlePtr disk = openDisk();
    ASSERT_TRUE(disk);
    const Written written = copyInto(*disk, data, chunk);
    ASSERT_EQ(written.error, platform::kSuccess);
    EXPECT_GT(written.built, 0) << "the copy read straight into the write ring";
    ASSERT_EQ(disk->flush(), platform::kSuccess);
    EXPECT_TRUE(diskContents() == data);
    // The first chunk goes alone; the rest in blocks of the stream, a MiB or more but for the
    // last, and no more of them than 4 MiB blocks would take. Blocks in flight together end in
    // any order.
    std::vector<FakeWrite> writes = kernel.diskWrites;
    std::sort(writes.begin(), writes.end(), [](const FakeWrite& a, const FakeWrite& b) { return a.offset < b.offset; });
    ASSERT_GE(writes.size(), 2u);
    EXPECT_EQ(writes.front().bytes, chunk);
    for (std::size_t i = 1; i + 1 < writes.size(); ++i) EXPECT_GE(writes[i].bytes, kMiB) << i;
    EXPECT_LE(writes.size(), 2 + diskBytes / (4 * kMiB) + 1);

    // The read-back through the same handle, chunk by chunk.
    std::vector<unsigned char> back(data.size());
    for (std::uint64_t at = 0; at < back.size(); at += chunk) {
      const std::size_t bytes = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, back.size() - at));
      const platform::Result<std::size_t> read = disk->readAt(at, back.data() + at, bytes);
      ASSERT_TRUE(read.ok()) << read.error;
      ASSERT_EQ(read.value, bytes) << at;
    }
    EXPECT_TRUE(back == data);
    std::vector<FakeWrite> reads = kernel.diskReads;
    std::sort(reads.begin(), reads.end(), [](const FakeWrite& a, const FakeWrite& b) { return a.offset < b.offset; });
    ASSERT_GE(reads.size(), 3u);
    for (std::size_t i = 2; i + 1 < reads.size(); ++i) EXPECT_GE(reads[i].bytes, kMiB) << i;
    EXPECT_EQ(disk->close(), platform::kSuccess);
    EXPECT_TRUE(kernel.open.empty());
  }
}

TEST_F(WinStreams, AnImageFileIsReadExactlyToItsUnalignedEnd) {
  const std::vector<unsigned char> image = pattern(static_cast<std::size_t>(6 * kMiB + 777), 3);
  kernel.files[kImagePath] = image;
  auto opened = io.open(kImage, platform::OpenMode::ReadImage);
  ASSERT_TRUE(opened.ok()) << opened.error;
  std::vector<unsigned char> back(image.size() + 40960, 0xEE);
  std::uint64_t at = 0;
  for (;;) {
    const platform::Result<std::size_t> read = opened.value->readAt(at, back.data() + at, 40960);
    ASSERT_TRUE(read.ok()) << read.error;
    at += read.value;
    if (read.value < 40960) break;
  }
  EXPECT_EQ(at, image.size());
  back.resize(image.size());
  EXPECT_TRUE(back == image);
  EXPECT_EQ(opened.value->close(), platform::kSuccess);
}

// On a volume of 4096-byte sectors, an ISO of an odd number of 2048-byte sectors ends half a
// sector short of the alignment. Read back past the system's cache as a verify reads it (whole
// aligned pieces, the last reaching past the end), every byte comes back and no read is made at
// the unaligned end, which the system refuses there. Likewise a 4K-sector disk written and read
// back through the same handle.
TEST_F(WinStreams, AReadBackOnFourKSectorsStopsAtTheEndOfTheData) {
  kernel.fileSectorSize = 4096;
  for (const std::size_t sectors : {std::size_t{9 * 512 + 1}, std::size_t{3}, std::size_t{2 * 2048 + 1}}) {
    SCOPED_TRACE(sectors);
    const std::vector<unsigned char> iso = pattern(sectors * 2048, static_cast<unsigned>(sectors));
    kernel.files[kImagePath] = iso;
    kernel.log.clear();
    auto opened = io.open(kImage, platform::OpenMode::ReadBack);
    ASSERT_TRUE(opened.ok()) << opened.error;
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    std::vector<unsigned char> back(iso.size() + kPiece, 0xEE);
    for (std::uint64_t at = 0; at < iso.size();) {
      const std::uint64_t want = std::min<std::uint64_t>(kPiece, iso.size() - at);
      const std::size_t asked = static_cast<std::size_t>((want + 4095) / 4096 * 4096);
      const platform::Result<std::size_t> read = opened.value->readAt(at, back.data() + at, asked);
      ASSERT_TRUE(read.ok()) << read.error << " at " << at;
      ASSERT_GE(read.value, want) << at;
      at += want;
    }
    back.resize(iso.size());
    EXPECT_TRUE(back == iso);
    EXPECT_EQ(kernel.count("unaligned-read"), 0);
    EXPECT_EQ(opened.value->close(), platform::kSuccess);
  }

  diskBytes = 9 * kMiB + 3 * 4096;
  SetUp();
  kernel.disks[1].sectorSize = 4096;
  const std::vector<unsigned char> data = pattern(static_cast<std::size_t>(diskBytes), 4);
  platform::BlockHandlePtr disk = openDisk();
  ASSERT_TRUE(disk);
  ASSERT_EQ(copyInto(*disk, data, 40960).error, platform::kSuccess);
  ASSERT_EQ(disk->flush(), platform::kSuccess);
  std::vector<unsigned char> back(data.size());
  for (std::uint64_t at = 0; at < back.size(); at += kMiB) {
    const std::size_t bytes = static_cast<std::size_t>(std::min<std::uint64_t>(kMiB, back.size() - at));
    const platform::Result<std::size_t> read = disk->readAt(at, back.data() + at, bytes);
    ASSERT_TRUE(read.ok()) << read.error << " at " << at;
    ASSERT_EQ(read.value, bytes);
  }
  EXPECT_TRUE(back == data);
  EXPECT_EQ(disk->close(), platform::kSuccess);
}

// A write that fails while it is in flight has been taken already: a later write or the flush
// says so, the copy fails with the system's code, and no flush after it makes a success of it.
TEST_F(WinStreams, AWriteThatFailsInFlightFailsTheCopyAndIsNeverCountedAsDone) {
  const std::uint64_t failingByte = 3 * kMiB + 4096;
  kernel.disks[1].failWriteAt = failingByte;
  kernel.disks[1].writeMilliseconds = 50;
  {
    const std::vector<unsigned char> data = pattern(static_cast<std::size_t>(diskBytes), 1);
    platform::BlockHandlePtr disk = openDisk();
    ASSERT_TRUE(disk);
    // The failing byte's block of the stream ends before 5 MiB.
    const Written written = copyInto(*disk, data, 40960, 5 * kMiB);
    EXPECT_GT(written.acceptedFrom, 0u) << "the failing write was still in flight when later chunks came";
    platform::ErrorCode failure = written.error;
    if (failure == platform::kSuccess) failure = disk->flush();
    EXPECT_EQ(failure, static_cast<platform::ErrorCode>(ERROR_CRC));
    EXPECT_EQ(disk->flush(), static_cast<platform::ErrorCode>(ERROR_CRC)) << "once failed, it stays failed";
    EXPECT_NE(disk->close(), platform::kSuccess);
  }

  // Through the copy core: the job ends failed with the code, and never as complete.
  SetUp();
  kernel.disks[1].sectors.clear();
  kernel.disks[1].failWriteAt = failingByte;
  kernel.files[kImagePath] = pattern(static_cast<std::size_t>(diskBytes), 2);
  copyengine::CopyJob job;
  job.devicehandle = openDisk();
  ASSERT_TRUE(job.devicehandle);
  auto image = io.open(kImage, platform::OpenMode::ReadImage);
  ASSERT_TRUE(image.ok());
  job.imagehandle = std::move(image.value);
  job.sectorbytes = 512;
  job.chunksectors = 80;
  job.totalsectors = static_cast<std::int64_t>(diskBytes / 512);
  job.chunkbuffer.resize(80 * 512);
  copyengine::StepOutcome step;
  do {
    step = copyengine::copyStep(job, copyengine::Direction::FileToDevice);
  } while (step.kind == copyengine::StepOutcome::Kind::Continue);
  EXPECT_EQ(step.kind, copyengine::StepOutcome::Kind::Failed);
  EXPECT_EQ(step.failure.kind, platform::Outcome::Kind::Io);
  EXPECT_EQ(step.failure.code, static_cast<platform::ErrorCode>(ERROR_CRC));
  copyengine::closeJob(job);
  EXPECT_EQ(kernel.count("update-properties"), 0);
  EXPECT_TRUE(kernel.open.empty());
}

// Cancelled with writes in flight on a slow disk: the close gives up what was not written yet
// instead of draining the ring at the disk's pace, says that not all of it is stored, and
// nothing reaches the disk after it returns. What did reach it is the copy's data, in place.
TEST_F(WinStreams, TheCloseOfACancelledCopyGivesUpItsUnwrittenBlocks) {
  diskBytes = 32 * kMiB;
  SetUp();
  kernel.disks[1].writeMilliseconds = 40;
  const std::vector<unsigned char> data = pattern(static_cast<std::size_t>(diskBytes), 9);
  const std::vector<unsigned char> counted(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(24 * kMiB));
  platform::BlockHandlePtr disk = openDisk();
  ASSERT_TRUE(disk);
  const Written written = copyInto(*disk, counted, 40960);
  ASSERT_EQ(written.error, platform::kSuccess);
  EXPECT_LT(kernel.diskBytesWritten(), written.bytes) << "writes were still in flight when the copy stopped";
  // Cancelled here: the job closes the target without its flush.
  EXPECT_EQ(disk->close(), static_cast<platform::ErrorCode>(ERROR_OPERATION_ABORTED));
  const std::size_t writesAtClose = kernel.diskWrites.size();
  EXPECT_LT(kernel.diskBytesWritten(), written.bytes) << "the ring was drained, not given up";
  const std::vector<unsigned char> atClose = diskContents();
  for (const auto& [sector, bytes] : kernel.disks[1].sectors) {
    ASSERT_LT(sector * 512, counted.size()) << "nothing past where the copy stopped";
    ASSERT_TRUE(std::equal(bytes.begin(), bytes.end(), counted.begin() + static_cast<std::ptrdiff_t>(sector * 512)))
        << "sector " << sector;
  }
  Sleep(300);
  EXPECT_EQ(kernel.diskWrites.size(), writesAtClose) << "something was written after the close returned";
  EXPECT_TRUE(diskContents() == atClose);
  EXPECT_TRUE(kernel.open.empty());
}

// A card that stops answering: a transfer in flight never ends by itself. The close of a
// cancelled restore, or of a save whose source reads ahead, cancels it and returns.
TEST_F(WinStreams, ACloseCancelsTheTransfersADeadCardHolds) {
  const std::vector<unsigned char> data = pattern(static_cast<std::size_t>(diskBytes), 5);
  {
    kernel.disks[1].writesStall = true;
    platform::BlockHandlePtr disk = openDisk();
    ASSERT_TRUE(disk);
    // Less than the ring holds: the copy itself never waits for the card.
    const std::vector<unsigned char> counted(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(6 * kMiB));
    ASSERT_EQ(copyInto(*disk, counted, 40960).error, platform::kSuccess);
    EXPECT_NE(disk->close(), platform::kSuccess);
    EXPECT_GT(kernel.cancels, 0);
    EXPECT_TRUE(kernel.open.empty());
  }
  SetUp();
  kernel.disks[1].readsStallFrom = 6 * kMiB;
  kernel.cancels = 0;
  platform::BlockHandlePtr disk = openDisk();
  ASSERT_TRUE(disk);
  std::vector<unsigned char> back(2 * kMiB);
  for (std::uint64_t at = 0; at < back.size(); at += 40960) {
    const std::size_t bytes = static_cast<std::size_t>(std::min<std::uint64_t>(40960, back.size() - at));
    ASSERT_TRUE(disk->readAt(at, back.data() + at, bytes).ok());
  }
  EXPECT_EQ(disk->close(), platform::kSuccess) << "nothing was written: the close stores all there is";
  EXPECT_GT(kernel.cancels, 0) << "the read ahead into the dead part was cancelled";
  EXPECT_TRUE(kernel.open.empty());
}

// A card that stops answering holds the copy's own thread too: in its own write, in the flush that
// waits for the ring, in a read that waits for the read-ahead. A cancel from another thread ends
// each at once, and every later transfer of the handle fails the same way.
TEST_F(WinStreams, ACancelFromAnotherThreadEndsTheTransferTheCopyWaitsFor) {
  enum class Wait { OwnWrite, Flush, ReadAhead };
  const struct {
    const char* what;
    Wait wait;
  } cases[] = {
      {"the copy's own first write", Wait::OwnWrite},
      {"the flush, the ring's writes hanging", Wait::Flush},
      {"a read, the read-ahead hanging", Wait::ReadAhead},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kernel = FakeKernel{};
    SetUp();
    const std::vector<unsigned char> data = pattern(static_cast<std::size_t>(diskBytes), 9);
    platform::BlockHandlePtr disk = openDisk();
    ASSERT_TRUE(disk);
    auto token = std::make_shared<platform::CancelToken>();
    disk->cancelOn(token);
    if (c.wait == Wait::OwnWrite) kernel.disks[1].writesStall = true;
    if (c.wait == Wait::Flush) {
      // The first write goes through the handle itself; the card dies under the ring's.
      ASSERT_TRUE(disk->writeAt(0, data.data(), 40960).ok());
      kernel.disks[1].writesStall = true;
    }
    if (c.wait == Wait::ReadAhead) kernel.disks[1].readsStallFrom = 6 * kMiB;
    std::promise<platform::ErrorCode> ended;
    std::future<platform::ErrorCode> end = ended.get_future();
    std::thread job([&]() {
      platform::ErrorCode error = platform::kSuccess;
      if (c.wait == Wait::OwnWrite) error = copyInto(*disk, data, 40960).error;
      if (c.wait == Wait::Flush) {
        for (std::uint64_t at = 40960; at < data.size() && error == platform::kSuccess; at += 40960) {
          const std::size_t bytes = static_cast<std::size_t>(std::min<std::uint64_t>(40960, data.size() - at));
          error = disk->writeAt(at, data.data() + at, bytes).error;
        }
        if (error == platform::kSuccess) error = disk->flush();
      }
      if (c.wait == Wait::ReadAhead) {
        std::vector<unsigned char> back(data.size());
        for (std::uint64_t at = 0; at < back.size() && error == platform::kSuccess; at += 40960) {
          const std::size_t bytes = static_cast<std::size_t>(std::min<std::uint64_t>(40960, back.size() - at));
          error = disk->readAt(at, back.data() + at, bytes).error;
        }
      }
      ended.set_value(error);
    });
    EXPECT_EQ(end.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout)
        << "the transfer did not hang: nothing to show";
    token->request();
    const bool returned = end.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    EXPECT_TRUE(returned) << "the cancel did not end the transfer";
    job.join();  // the dead card gives up by itself after a minute, should the cancel not work
    if (returned) {
      EXPECT_EQ(end.get(), static_cast<platform::ErrorCode>(ERROR_OPERATION_ABORTED));
    }
    std::vector<unsigned char> more(40960);
    EXPECT_EQ(disk->readAt(0, more.data(), more.size()).error,
              static_cast<platform::ErrorCode>(ERROR_OPERATION_ABORTED));
    EXPECT_EQ(disk->writeAt(0, more.data(), more.size()).error,
              static_cast<platform::ErrorCode>(ERROR_OPERATION_ABORTED));
    static_cast<void>(disk->close());
    EXPECT_TRUE(kernel.open.empty());
  }
}

// A sparse save's whole aligned MiBs of zeros are never written; what reads back is what was
// saved, to its last byte.
TEST_F(WinStreams, ASparseImageLeavesItsZeroMiBsUnwrittenAndReadsBackWhole) {
  const struct {
    const char* what;
    std::uint64_t bytes;
    bool sparseRefused;
    bool endSet;  // the last MiBs were zero and skipped: the flush sets the file's end
  } cases[] = {
      {"zeros at the end", 10 * kMiB, false, true},
      {"a short tail after the zeros", 10 * kMiB + 1536, false, false},
      {"a file system without sparse files", 10 * kMiB, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kernel = FakeKernel{};
    kernel.sparseRefused = c.sparseRefused;
    // MiB 0 and 3 hold data, 4 holds one byte; 1, 2 and from 5 on are zeros.
    std::vector<unsigned char> data(static_cast<std::size_t>(c.bytes), 0);
    const std::vector<unsigned char> filled = pattern(static_cast<std::size_t>(kMiB), 4);
    std::copy(filled.begin(), filled.end(), data.begin());
    std::copy(filled.begin(), filled.end(), data.begin() + static_cast<std::ptrdiff_t>(3 * kMiB));
    data[static_cast<std::size_t>(4 * kMiB + 100)] = 1;
    if (c.bytes % kMiB != 0) data.back() = 7;
    auto created = io.createImage(kImage, platform::ImageStorage::SparseRaw);
    ASSERT_TRUE(created.ok()) << created.error;
    ASSERT_EQ(copyInto(*created.value, data, 40960).error, platform::kSuccess);
    ASSERT_EQ(created.value->flush(), platform::kSuccess);
    ASSERT_EQ(created.value->close(), platform::kSuccess);

    EXPECT_TRUE(kernel.files[kImagePath] == data) << "what reads back is what was saved";
    auto image = io.open(kImage, platform::OpenMode::ReadImage);
    ASSERT_TRUE(image.ok());
    const platform::Result<std::uint64_t> length = image.value->length();
    ASSERT_TRUE(length.ok());
    EXPECT_EQ(length.value, c.bytes);
    ASSERT_EQ(image.value->close(), platform::kSuccess);

    EXPECT_EQ(kernel.sparseFiles.count(kImagePath), c.sparseRefused ? 0u : 1u);
    EXPECT_EQ(kernel.count("set-end"), c.endSet ? 1 : 0);
    std::uint64_t writtenBytes = 0;
    for (const FakeWrite& write : kernel.fileWrites) {
      writtenBytes += write.bytes;
      if (c.sparseRefused) continue;
      for (const std::uint64_t zeroMiB : {1U, 2U, 5U, 6U, 7U, 8U, 9U}) {
        const std::uint64_t from = zeroMiB * kMiB;
        EXPECT_FALSE(write.offset < from + kMiB && from < write.offset + write.bytes)
            << "MiB " << zeroMiB << " was written at " << write.offset;
      }
    }
    EXPECT_EQ(writtenBytes, c.sparseRefused ? c.bytes : 3 * kMiB + c.bytes % kMiB);
  }
}

TEST_F(WinStreams, APlainImageIsWrittenWholeAndNoZstdIsMade) {
  auto created = io.createImage(kImage, platform::ImageStorage::Plain);
  ASSERT_TRUE(created.ok());
  const std::vector<unsigned char> zeros(static_cast<std::size_t>(3 * kMiB), 0);
  ASSERT_EQ(copyInto(*created.value, zeros, 40960).error, platform::kSuccess);
  ASSERT_EQ(created.value->flush(), platform::kSuccess);
  ASSERT_EQ(created.value->close(), platform::kSuccess);
  EXPECT_TRUE(kernel.sparseFiles.empty());
  EXPECT_TRUE(kernel.files[kImagePath] == zeros);
  std::uint64_t writtenBytes = 0;
  for (const FakeWrite& write : kernel.fileWrites) writtenBytes += write.bytes;
  EXPECT_EQ(writtenBytes, zeros.size());

  kernel.files.erase(kImagePath);
  EXPECT_EQ(io.createImage(kImage, platform::ImageStorage::Zstd).error, platform::kErrorCompressionUnavailable);
  EXPECT_EQ(kernel.files.count(kImagePath), 0u) << "nothing was created";
}

}  // namespace
}  // namespace wintest
