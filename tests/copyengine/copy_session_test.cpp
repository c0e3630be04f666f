// SPDX-License-Identifier: GPL-3.0-or-later
// The copy session on two open handles, stepped on the test's thread with no window and no
// worker: what every adapter (window, command line, benchmark) drives.
#include "copyengine/copy_session.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "copyengine/session_observer.h"
#include "copyengine/verify.h"
#include "platform/fake/fake_devices.h"
#include "platform/linux/openssl_sha256.h"

namespace {

using copyengine::Direction;
using Kind = platform::Outcome::Kind;

constexpr const char* kDisk = "\\\\.\\PhysicalDrive1";

struct Session : ::testing::Test {
  fake::FakeDeviceIo io;

  // A save job of total sectors of 512 bytes in chunks of 80, both handles open.
  copyengine::CopyJob saveJob(std::int32_t total) {
    copyengine::CopyJob job;
    job.devicehandle = io.open(kDisk, platform::OpenMode::ReadShared).value;
    job.imagehandle = io.open("img", platform::OpenMode::WriteImage).value;
    job.sectorbytes = 512;
    job.chunksectors = 80;
    job.chunkbuffer.resize(80 * 512);
    job.totalsectors = total;
    return job;
  }
};

TEST_F(Session, CopiesEveryByteReportsEachChunkAndStoresTheDestination) {
  fake::Medium& disk = io.addDevice(kDisk, 512, 200 * 512);
  disk.seed = 7;
  const fake::Medium& image = io.addFile("img");
  copyengine::CopySession session;
  session.begin(saveJob(200), Direction::DeviceToFile);
  testsupport::SessionLog log;

  EXPECT_EQ(session.run(log).kind, Kind::Done);

  ASSERT_EQ(log.ends.size(), 1u);
  EXPECT_TRUE(log.ends[0].done());
  EXPECT_EQ(log.verifyAsked, 0);  // no verifier: nothing to ask
  EXPECT_EQ(image.contents(), disk.bytes(0, 200 * 512));
  // Two whole chunks, then single sectors up to the total, never past it.
  ASSERT_EQ(log.figures.size(), 2u + 40u);
  EXPECT_EQ(log.figures[1], 160);
  EXPECT_EQ(log.figures.back(), 200);
  EXPECT_EQ(image.flushes, 1);
  EXPECT_FALSE(session.job().imagehandle);  // closed before the success
  EXPECT_FALSE(session.step(log));          // over: nothing more, and no second end
  EXPECT_EQ(log.ends.size(), 1u);
  session.close();
  EXPECT_EQ(io.openHandleCount(), 0);
  EXPECT_TRUE(session.job().chunkbuffer.empty());
}

TEST_F(Session, EndsWithTheKindOfFailureAndNeverWithSuccess) {
  const struct {
    const char* what;
    std::optional<fake::Fault> fault;  // on the disk for reads, on the image otherwise
    std::uint64_t deviceBytes;
    Kind kind;
    platform::ErrorCode code;
    std::int32_t sectorsdone;  // what the job counts at its end
  } cases[] = {
      {"the second chunk's read fails", fake::Fault{fake::Op::Read, 23, 40960}, 200 * 512, Kind::Io, 23, 80},
      {"the flush fails", fake::Fault{fake::Op::Flush, 5}, 200 * 512, Kind::Io, 5, 200},
      {"the close fails", fake::Fault{fake::Op::Close, 28}, 200 * 512, Kind::Io, 28, 200},
      // The device ends 30 sectors before the total: short, with no code of the system's.
      {"the device ends early", std::nullopt, 170 * 512, Kind::ShortTransfer, 0, 170},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    io.remove(kDisk);
    io.remove("img");
    fake::Medium& disk = io.addDevice(kDisk, 512, c.deviceBytes);
    fake::Medium& image = io.addFile("img");
    if (c.fault) (c.fault->op == fake::Op::Read ? disk : image).faults.push_back(*c.fault);
    copyengine::CopySession session;
    session.begin(saveJob(200), Direction::DeviceToFile);
    testsupport::SessionLog log;
    const platform::Outcome end = session.run(log);
    EXPECT_EQ(end.kind, c.kind);
    EXPECT_EQ(end.code, c.code);
    ASSERT_EQ(log.ends.size(), 1u);
    EXPECT_EQ(log.ends[0].kind, c.kind);
    EXPECT_EQ(session.job().sectorsdone, c.sectorsdone);
    session.close();
    EXPECT_EQ(io.openHandleCount(), 0);
  }
}

TEST_F(Session, AStopBetweenChunksIsACancelThatLeavesTheDestinationUnfinished) {
  io.addDevice(kDisk, 512, 800 * 512);
  const fake::Medium& image = io.addFile("img");
  copyengine::CopySession session;
  session.begin(saveJob(800), Direction::DeviceToFile);
  testsupport::SessionLog log;
  log.stop = [&]() { return log.figures.size() == 3; };
  EXPECT_EQ(session.run(log).kind, Kind::Cancelled);
  EXPECT_EQ(session.job().sectorsdone, 240);
  EXPECT_TRUE(session.job().imagehandle);  // not flushed or closed: the copy did not complete
  EXPECT_EQ(image.flushes, 0);
  session.close();
  EXPECT_EQ(io.openHandleCount(), 0);
}

// With a verifier the session asks once the copy is stored; No ends the job there as a success, a
// stop during the read-back is a cancel of a copy that is stored and closed.
TEST_F(Session, TheVerifyFollowsOnlyWhenWantedAndAStopInItClosesTheCopy) {
  linuxplatform::OpenSslHashing hashing;
  const struct {
    const char* what;
    bool wanted;
    bool stopInVerify;
    Kind kind;
  } cases[] = {
      {"verify wanted", true, false, Kind::Done},
      {"verify not wanted", false, false, Kind::Done},
      {"stopped while reading back", true, true, Kind::Cancelled},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    io.remove(kDisk);
    io.remove("img");
    io.addDevice(kDisk, 512, 4000 * 512).seed = 3;
    const fake::Medium& image = io.addFile("img");
    copyengine::VerifyPlan plan;
    plan.destination = "img";
    copyengine::CopyJob job = saveJob(4000);
    auto verifier = std::make_unique<copyengine::Verifier>(io, hashing, plan);
    verifier->hashFromStart(job);
    copyengine::CopySession session;
    session.begin(std::move(job), Direction::DeviceToFile, std::move(verifier));
    testsupport::SessionLog log;
    log.verify = c.wanted;
    bool askedAlready = false;
    log.stop = [&]() {
      // The first piece of the read-back, once the copy has been stored.
      askedAlready = askedAlready || log.verifyAsked > 0;
      return c.stopInVerify && askedAlready && log.figures.back() == 0;
    };
    EXPECT_EQ(session.run(log).kind, c.kind);
    EXPECT_EQ(log.verifyAsked, 1);
    EXPECT_EQ(image.flushes, 1);
    EXPECT_FALSE(session.job().imagehandle) << "stored and closed however the verify ended";
    session.close();
    EXPECT_EQ(io.openHandleCount(), 0);
  }
}

}  // namespace
