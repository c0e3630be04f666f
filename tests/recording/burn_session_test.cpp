// SPDX-License-Identifier: GPL-3.0-or-later
// The burn session on its own, as the command line drives it: no window and no application object,
// the main thread handed in, and every end told as a kind of outcome the caller can act on.
#include "recording/burn_session.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/fake/fake_devices.h"
#include "platform/fake/fake_recording.h"
#include "platform/linux/openssl_sha256.h"
#include "platform/vcl/forms.h"
#include "recording/erase_session.h"
#include "recording/outcome_text.h"
#include "support/recorders.h"

namespace {

using Kind = platform::Outcome::Kind;

constexpr const char* kIso = "/isos/debian.iso";
constexpr std::uint64_t kSector = 2048;
// Three pieces of the read-back (512 sectors each), ending inside a sector.
constexpr std::uint64_t kLongIso = 1100 * kSector + 700;

// Runs what the session hands the main thread at once, and counts it: the session must reach the
// main thread through this port alone.
class CountingThread final : public platform::MainThread {
 public:
  void post(std::function<void()> work) override {
    ++posts;
    work();
  }
  void send(const std::function<void()>& work) override {
    ++sends;
    work();
  }
  int posts = 0;
  int sends = 0;
};

// What the session told, in order.
class Told final : public recording::BurnObserver, public recording::EraseObserver {
 public:
  bool verify = true;
  std::vector<std::string> calls;
  std::vector<std::int64_t> readBackSectors;
  platform::Outcome outcome = platform::Outcome::success();

  bool verifyWanted() override {
    calls.emplace_back("verifyWanted");
    return verify;
  }
  void readBack(std::int64_t sectors, std::int64_t total) override {
    if (readBackSectors.empty()) calls.push_back("readBack of " + std::to_string(total));
    readBackSectors.push_back(sectors);
  }
  void notVerified(recording::Unverified why) override {
    calls.push_back("notVerified " + recording::unverifiedText(why));
  }
  void burnFinished(const platform::Outcome& ended) override {
    calls.emplace_back("burnFinished");
    outcome = ended;
  }
  void eraseFinished(const platform::Outcome& ended) override {
    calls.emplace_back("eraseFinished");
    outcome = ended;
  }
};

class BurnSessionTest : public ::testing::Test {
 public:  // the table of cases below arranges through these
  void SetUp() override {
    // No window: nothing may reach for the application object.
    ASSERT_EQ(vcl::Application, nullptr);
    service.files = &files;
    service.recorders.push_back(testsupport::recorder("id-a", "E:\\", "V", "P", 2295104, 2295104));
  }
  fake::FakeRecorder& drive() { return service.recorders[0]; }

  // Burns the ISO on a thread of its own, as the window's worker does; between() runs on the test
  // thread while the burn is held, when the drive holds it.
  void burn(bool verifyTicked, const std::function<void()>& between = {}) {
    session.begin("id-a", kIso, verifyTicked);
    std::thread worker([this]() { session.run(); });
    if (between) {
      EXPECT_TRUE(service.waitUntilHeld());
      between();
      service.release();
    }
    worker.join();
    session.end();
  }

  fake::FakeDeviceIo files;
  fake::FakeRecordingService service;
  linuxplatform::OpenSslHashing hashing;
  CountingThread mainThread;
  Told told;
  recording::BurnSession session{service, files, hashing, mainThread, told, "Sektoro"};
};

struct EndCase {
  const char* name;
  std::function<void(BurnSessionTest&)> arrange;  // before the burn
  std::function<void(BurnSessionTest&)> between;  // while the read-back is held; none: not held
  Kind kind;
  std::int64_t sector;  // Mismatch only
  const char* text;     // what the window and the command line say
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class SessionEndTest : public BurnSessionTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(SessionEndTest, EndsInItsKindAfterTheDiscCameOut) {
  const EndCase& c = GetParam();
  files.addPatternFile(kIso, kLongIso);
  if (c.arrange) c.arrange(*this);
  if (c.between) drive().readOutcome = fake::Outcome::Hold;
  burn(true, c.between ? std::function<void()>([this, &c]() { c.between(*this); }) : std::function<void()>());

  EXPECT_EQ(told.outcome.kind, c.kind);
  if (c.kind == Kind::Mismatch) {
    EXPECT_EQ(told.outcome.sector, c.sector);
  }
  EXPECT_EQ(recording::failureText(told.outcome, files), c.text);
  ASSERT_FALSE(told.calls.empty());
  EXPECT_EQ(told.calls.back(), "burnFinished");
  EXPECT_EQ(drive().ejects, 1);
  EXPECT_EQ(files.openHandleCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SessionEndTest,
    ::testing::Values(EndCase{"Verified", {}, {}, Kind::Done, -1, ""},
                      EndCase{"DiffersInTheThirdPiece",
                              [](BurnSessionTest& test) { test.drive().decayedByte = 1030 * kSector + 17; },
                              {},
                              Kind::Mismatch,
                              1030,
                              "Verification failed: sector 1030 of the disc does not hold what the ISO file holds."},
                      EndCase{"IsoShrankDuringTheVerify",
                              {},
                              [](BurnSessionTest& test) { test.files.find(kIso)->length = 700 * kSector; },
                              Kind::ShortTransfer,
                              -1,
                              recording::kIsoChanged},
                      // The service fails with no text of its own: still a failure, with words.
                      EndCase{"ServiceFailsWithoutText",
                              [](BurnSessionTest& test) {
                                test.drive().writeOutcome = fake::Outcome::Failure;
                                test.drive().failureText.clear();
                              },
                              {},
                              Kind::Io,
                              -1,
                              "The recording service reported a failure."},
                      EndCase{"ReadBackFails",
                              [](BurnSessionTest& test) { test.drive().readOutcome = fake::Outcome::Failure; },
                              {},
                              Kind::Io,
                              -1,
                              "The media is not writable."},
                      // A cancel during the read-back is the burn's cancel, not a failure of the disc.
                      EndCase{"CancelledDuringTheReadBack",
                              {},
                              [](BurnSessionTest& test) { test.session.cancelWrite(); },
                              Kind::Cancelled,
                              -1,
                              ""}),
    [](const ::testing::TestParamInfo<EndCase>& c) { return std::string(c.param.name); });

// The ISO file refuses a read in a later piece of the verify: the system's text for its code.
TEST_F(BurnSessionTest, AnIsoReadFailureIsTheSystemsText) {
  files.addPatternFile(kIso, kLongIso).faults.push_back({fake::Op::Read, fake::kErrorCrc, 600 * kSector});
  burn(true);
  ASSERT_EQ(told.outcome.kind, Kind::Io);
  EXPECT_EQ(told.outcome.code, fake::kErrorCrc);
  EXPECT_EQ(recording::failureText(told.outcome, files), files.systemMessage(fake::kErrorCrc));
  EXPECT_FALSE(recording::failureText(told.outcome, files).empty());
  EXPECT_EQ(drive().ejects, 1);
}

// The order the window's boxes rely on: the tick read after the burn, the read-back counted from
// its start to its total, a verify that could not be made told before the end.
TEST_F(BurnSessionTest, TellsTheObserverInOrderThroughTheMainThreadItWasGiven) {
  files.addPatternFile(kIso, kLongIso);
  burn(true);
  EXPECT_EQ(told.calls, (std::vector<std::string>{"verifyWanted", "readBack of 1101", "burnFinished"}));
  ASSERT_FALSE(told.readBackSectors.empty());
  EXPECT_EQ(told.readBackSectors.front(), 0);
  EXPECT_EQ(told.readBackSectors.back(), 1101);
  EXPECT_EQ(mainThread.sends, 2);
  EXPECT_EQ(mainThread.posts, static_cast<int>(told.readBackSectors.size()));

  told = Told{};
  drive().readsBack = false;
  burn(true);
  EXPECT_EQ(told.calls, (std::vector<std::string>{"verifyWanted", "notVerified " + std::string(recording::kNoReadBack),
                                                  "burnFinished"}));
  EXPECT_TRUE(told.outcome.done());
}

// Unticked when the burn completes: nothing is read back.
TEST_F(BurnSessionTest, AnUntickedVerifyReadsNothingBack) {
  files.addPatternFile(kIso, kLongIso);
  drive().decayedByte = 5;
  told.verify = false;
  burn(false);
  EXPECT_TRUE(told.outcome.done());
  EXPECT_EQ(drive().sectorReads, 0);
  EXPECT_EQ(told.calls, (std::vector<std::string>{"verifyWanted", "burnFinished"}));
}

TEST_F(BurnSessionTest, AnEraseEndsInItsKindAfterTheDiscCameOut) {
  CountingThread thread;
  recording::EraseSession erase(service, thread, told, "Sektoro");
  for (const bool fails : {false, true}) {
    drive().eraseOutcome = fails ? fake::Outcome::Failure : fake::Outcome::Success;
    erase.begin("id-a");
    std::thread worker([&erase]() { erase.run(); });
    worker.join();
    erase.end();
    EXPECT_EQ(told.outcome.kind, fails ? Kind::Io : Kind::Done);
    EXPECT_EQ(recording::failureText(told.outcome, files), fails ? "The media is not writable." : "");
  }
  EXPECT_EQ(drive().ejects, 2);
  EXPECT_EQ(thread.sends, 2);
}

}  // namespace
