// SPDX-License-Identifier: GPL-3.0-or-later
// Rescues on the fake platform: a source whose chosen sectors never read, rescued into a new image
// beside its map. Outside the bad sectors the image is the source; inside it is zero; the map's
// bad set is the bad sectors, to the sector; and the map reads back as what was written.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "copyengine/copy_session.h"
#include "copyengine/rescue_map.h"
#include "copyengine/rescue_mapfile.h"
#include "copyengine/rescue_prepare.h"
#include "platform/fake/fake_devices.h"
#include "session_observer.h"

namespace {

using copyengine::AreaStatus;
using copyengine::RescueArea;
using copyengine::RescueMap;

constexpr std::uint32_t kSector = 512;
constexpr std::uint64_t kSectors = 8192;  // 4 MiB
constexpr std::uint64_t kBytes = kSectors * kSector;
const std::string kDisk = "\\\\.\\PhysicalDrive1";
const std::string kImage = "C:\\rescue.dskraw";

using Ranges = std::vector<std::pair<std::uint64_t, std::uint64_t>>;  // in sectors, [first, second)

struct Layout {
  const char* name;
  Ranges bad;
};

Ranges manySmall() {
  Ranges bad;
  for (std::uint64_t at = 37; at + 3 < kSectors; at += 311) bad.emplace_back(at, at + 1 + at % 3);
  return bad;
}

struct Rescued {
  platform::Outcome outcome;
  std::vector<std::uint8_t> image;
  std::vector<std::uint8_t> source;
  RescueMap map;
};

class RescueTest : public ::testing::Test {
 protected:
  fake::Medium& disk(const Ranges& bad) {
    fake::Medium& medium = devices.addDevice(kDisk, kSector, kBytes);
    for (const auto& [from, to] : bad) medium.unreadable.emplace_back(from * kSector, to * kSector);
    return medium;
  }

  // Runs (or carries on) the rescue of the disk into kImage; stopAfter: steps before a Cancel.
  Rescued rescue(int retries = 0, int stopAfter = -1) {
    copyengine::PreparedRescue prepared = copyengine::prepareRescue(
        devices, copyengine::CopyKind::Save, kDisk, {kSector, static_cast<std::int64_t>(kSectors)}, kImage, retries);
    EXPECT_TRUE(prepared.prepared.job.has_value()) << prepared.prepared.outcome.reason;
    Rescued done;
    if (!prepared.prepared.job) return done;
    copyengine::CopySession session;
    session.begin(std::move(*prepared.prepared.job), copyengine::Direction::DeviceToFile, nullptr,
                  std::move(prepared.plan));
    testsupport::SessionLog log;
    int steps = 0;
    log.stop = [&] { return stopAfter >= 0 && steps++ >= stopAfter; };
    done.outcome = session.run(log);
    session.close();
    done.image = devices.find(kImage)->contents();
    done.source = devices.find(kDisk)->bytes(0, kBytes);
    const platform::Result<std::string> text = devices.readSmallFile(copyengine::rescueMapPath(kImage), 1 << 20);
    EXPECT_TRUE(text.ok());
    copyengine::ParsedMapfile parsed = copyengine::parseMapfile(text.value);
    EXPECT_TRUE(parsed.map.has_value()) << parsed.refusal;
    if (parsed.map) done.map = std::move(*parsed.map);
    return done;
  }

  fake::FakeDeviceIo devices;
};

// The bad set of a map, in sectors.
Ranges badOf(const RescueMap& map) {
  Ranges bad;
  for (const RescueArea& area : map.areas()) {
    if (area.status != AreaStatus::Finished) bad.emplace_back(area.pos / kSector, area.end() / kSector);
  }
  return bad;
}

void expectImage(const Rescued& done, const Ranges& bad) {
  ASSERT_EQ(done.image.size(), kBytes);
  std::vector<bool> unread(kSectors, false);
  for (const auto& [from, to] : bad) {
    for (std::uint64_t s = from; s < to; ++s) unread[s] = true;
  }
  for (std::uint64_t s = 0; s < kSectors; ++s) {
    const auto at = static_cast<std::ptrdiff_t>(s * kSector);
    const std::vector<std::uint8_t> got(done.image.begin() + at, done.image.begin() + at + kSector);
    const std::vector<std::uint8_t> want =
        unread[s] ? std::vector<std::uint8_t>(kSector, 0)
                  : std::vector<std::uint8_t>(done.source.begin() + at, done.source.begin() + at + kSector);
    ASSERT_EQ(got, want) << "sector " << s << (unread[s] ? " (bad)" : "");
  }
}

TEST_F(RescueTest, EveryLayoutOfBadSectorsIsRescuedAroundThemToTheSector) {
  const std::vector<Layout> layouts = {
      {"one bad sector", {{1000, 1001}}},
      {"a bad run at the very start", {{0, 40}}},
      {"a bad run at the very end", {{kSectors - 25, kSectors}}},
      {"many small areas", manySmall()},
      {"a large dead region", {{1024, 1024 + 2048}}},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    devices.remove(kDisk);
    devices.remove(kImage);
    devices.remove(copyengine::rescueMapPath(kImage));
    disk(layout.bad);
    const Rescued done = rescue();
    ASSERT_EQ(done.outcome.kind, platform::Outcome::Kind::Incomplete) << done.outcome.reason;
    EXPECT_NE(
        done.outcome.reason.find(std::to_string(layout.bad.size()) + (layout.bad.size() == 1 ? " area" : " areas")),
        std::string::npos)
        << done.outcome.reason;
    EXPECT_EQ(badOf(done.map), layout.bad);
    EXPECT_EQ(done.map.total(AreaStatus::BadSector).areas, layout.bad.size());
    EXPECT_EQ(done.map.phase, copyengine::RescuePhase::Finished);
    expectImage(done, layout.bad);
  }
}

TEST_F(RescueTest, AHealthySourceEndsDoneWithOneFinishedArea) {
  disk({});
  const Rescued done = rescue();
  EXPECT_TRUE(done.outcome.done()) << done.outcome.reason;
  EXPECT_EQ(done.map.areas(), (std::vector<RescueArea>{{0, kBytes, AreaStatus::Finished}}));
  EXPECT_EQ(done.image, done.source);
}

TEST_F(RescueTest, CancelThenCarryOnGivesTheImageAndMapOfOneUninterruptedRescue) {
  const Ranges bad = manySmall();
  disk(bad);
  const Rescued whole = rescue();
  devices.remove(kImage);
  devices.remove(copyengine::rescueMapPath(kImage));
  for (const int stopAfter : {3, 60, 400}) {
    SCOPED_TRACE(stopAfter);
    devices.remove(kImage);
    devices.remove(copyengine::rescueMapPath(kImage));
    const Rescued cancelled = rescue(0, stopAfter);
    ASSERT_EQ(cancelled.outcome.kind, platform::Outcome::Kind::Cancelled);
    const Rescued resumed = rescue();
    EXPECT_EQ(resumed.image, whole.image);
    EXPECT_EQ(resumed.map.areas(), whole.map.areas());
  }
}

TEST_F(RescueTest, RetriesReadWhatHealedAndTheResumedMapOfDdrescueIsHonoured) {
  // A map as ddrescue leaves it after its copying phase: the first half finished, one failed block
  // in it not trimmed, the rest never tried. Only what it does not call finished is read.
  fake::Medium& medium = disk({{100, 102}});
  devices.addFile(kImage, std::vector<std::uint8_t>(kBytes / 2, 0));
  const std::string ddrescue =
      "# Mapfile. Created by GNU ddrescue version 1.27\n"
      "# current_pos  current_status  current_pass\n"
      "0x00000000     ?               1\n"
      "#      pos        size  status\n"
      "0x00000000  0x0000C800  +\n"
      "0x0000C800  0x00010000  *\n"
      "0x0001C800  0x001E3800  +\n"
      "0x00200000  0x00200000  ?\n";
  ASSERT_TRUE(devices.replaceFile(copyengine::rescueMapPath(kImage), ddrescue).ok());
  const Rescued first = rescue();
  EXPECT_EQ(badOf(first.map), (Ranges{{100, 102}}));
  // What the old map called finished was not read again: it is still the zeros the file held.
  EXPECT_EQ(first.image[0], 0);
  EXPECT_EQ(std::vector<std::uint8_t>(first.image.begin() + kBytes / 2, first.image.end()),
            std::vector<std::uint8_t>(first.source.begin() + kBytes / 2, first.source.end()));
  // The medium heals: a retry pass reads the bad sectors.
  medium.unreadable.clear();
  const Rescued retried = rescue(1);
  EXPECT_TRUE(retried.outcome.done()) << retried.outcome.reason;
  EXPECT_EQ(badOf(retried.map), Ranges{});
}

TEST_F(RescueTest, AVanishedSourceEndsTheRescueWithItsMapWritten) {
  disk({{4000, 4001}});
  devices.find(kDisk)->faults.push_back({fake::Op::Length, fake::kErrorReadFault});
  const Rescued done = rescue();
  EXPECT_EQ(done.outcome.kind, platform::Outcome::Kind::Io);
  EXPECT_EQ(done.outcome.code, fake::kErrorCrc);
  // Everything before the failure is kept as read.
  EXPECT_EQ(done.map.areaAt(0).status, AreaStatus::Finished);
  EXPECT_GT(done.map.areaAt(0).size, 0U);
}

TEST_F(RescueTest, AnImageWithoutItsMapIsRefusedAsASaveRefusesIt) {
  disk({});
  devices.addFile(kImage, {1, 2, 3});
  const copyengine::PreparedRescue prepared = copyengine::prepareRescue(
      devices, copyengine::CopyKind::Save, kDisk, {kSector, static_cast<std::int64_t>(kSectors)}, kImage, 0);
  EXPECT_FALSE(prepared.prepared.job.has_value());
  EXPECT_EQ(prepared.prepared.outcome.code, platform::kErrorFileExists);
}

}  // namespace
