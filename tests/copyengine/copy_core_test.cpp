// SPDX-License-Identifier: GPL-3.0-or-later
// The copy core on two open handles, with no window and no worker: what a program without a
// window runs.
#include "copyengine/copy_core.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/fake/fake_devices.h"

namespace {

using copyengine::Direction;
using copyengine::StepOutcome;

constexpr const char* kDisk = "\\\\.\\PhysicalDrive1";

struct Core : ::testing::Test {
  fake::FakeDeviceIo io;

  // A save job of total sectors of 512 bytes in chunks of 80, both handles open.
  copyengine::CopyJob saveJob(std::int32_t total) {
    copyengine::CopyJob job;
    job.devicehandle = io.open(kDisk, platform::OpenMode::ReadShared).value;
    job.imagehandle = io.open("img", platform::OpenMode::WriteImage).value;
    job.sectorbytes = 512;
    job.chunksectors = 80;
    job.chunkbytes = 80 * 512;
    job.chunkbuffer.resize(80 * 512);
    job.totalsectors = total;
    return job;
  }
};

TEST_F(Core, CopiesEveryByteReportsEachChunkAndStoresTheDestination) {
  fake::Medium& disk = io.addDevice(kDisk, 512, 200 * 512);
  disk.seed = 7;
  const fake::Medium& image = io.addFile("img");
  copyengine::CopyJob job = saveJob(200);
  std::vector<std::int32_t> progress;

  const StepOutcome end = copyengine::runCopy(
      job, Direction::DeviceToFile, [&](std::int32_t done) { progress.push_back(done); }, nullptr);

  EXPECT_EQ(end.kind, StepOutcome::Kind::Complete);
  EXPECT_EQ(image.contents(), disk.bytes(0, 200 * 512));
  // Two whole chunks, then single sectors up to the total, never past it.
  ASSERT_EQ(progress.size(), 2u + 40u);
  EXPECT_EQ(progress[1], 160);
  EXPECT_EQ(progress.back(), 200);
  EXPECT_EQ(image.flushes, 1);
  EXPECT_FALSE(job.imagehandle);  // closed before the success
  copyengine::closeJob(job);
  EXPECT_EQ(io.openHandleCount(), 0);
  EXPECT_TRUE(job.chunkbuffer.empty());
}

TEST_F(Core, EndsWithoutSuccessWhenTheDataIsNotStored) {
  const struct {
    const char* what;
    std::optional<fake::Fault> fault;  // on the disk for reads, on the image otherwise
    std::uint64_t deviceBytes;
    StepOutcome::Kind kind;
    platform::ErrorCode error;
    std::int32_t sectorsdone;  // what the job counts at its end
  } cases[] = {
      {"the second chunk's read fails", fake::Fault{fake::Op::Read, 23, 40960}, 200 * 512, StepOutcome::Kind::Failed,
       23, 80},
      {"the flush fails", fake::Fault{fake::Op::Flush, 5}, 200 * 512, StepOutcome::Kind::Failed, 5, 200},
      {"the close fails", fake::Fault{fake::Op::Close, 28}, 200 * 512, StepOutcome::Kind::Failed, 28, 200},
      // The device ends 30 sectors before the total: short, with no code of the system's.
      {"the device ends early", std::nullopt, 170 * 512, StepOutcome::Kind::ShortTransfer, 0, 170},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    io.remove(kDisk);
    io.remove("img");
    fake::Medium& disk = io.addDevice(kDisk, 512, c.deviceBytes);
    fake::Medium& image = io.addFile("img");
    if (c.fault) (c.fault->op == fake::Op::Read ? disk : image).faults.push_back(*c.fault);
    copyengine::CopyJob job = saveJob(200);
    const StepOutcome end = copyengine::runCopy(job, Direction::DeviceToFile, nullptr, nullptr);
    EXPECT_EQ(end.kind, c.kind);
    EXPECT_EQ(end.error, c.error);
    EXPECT_EQ(job.sectorsdone, c.sectorsdone);
    copyengine::closeJob(job);
    EXPECT_EQ(io.openHandleCount(), 0);
  }
}

TEST_F(Core, AStopBetweenChunksLeavesTheJobWhereItWas) {
  io.addDevice(kDisk, 512, 800 * 512);
  io.addFile("img");
  copyengine::CopyJob job = saveJob(800);
  int chunks = 0;
  const StepOutcome end = copyengine::runCopy(
      job, Direction::DeviceToFile, [&](std::int32_t) { ++chunks; }, [&]() { return chunks == 3; });
  EXPECT_EQ(end.kind, StepOutcome::Kind::Continue);
  EXPECT_EQ(job.sectorsdone, 240);
  EXPECT_TRUE(job.imagehandle);  // not flushed or closed: the copy did not complete
  copyengine::closeJob(job);
  EXPECT_EQ(io.openHandleCount(), 0);
}

}  // namespace
