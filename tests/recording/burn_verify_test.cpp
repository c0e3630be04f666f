// SPDX-License-Identifier: GPL-3.0-or-later
// The burn with Verify: the disc read back and compared with the ISO file on the fake service.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "recording/outcome_text.h"
#include "support/recording_fixture.h"

namespace {

using platform::MsgButtons;
using platform::MsgIcon;

constexpr const char* kIso = "/isos/debian.iso";
constexpr std::int64_t kFreeSectors = 2295104;

// Bytes that differ from sector to sector, so that a misplaced piece cannot compare equal.
std::vector<std::uint8_t> isoBytes(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  std::uint32_t x = 2463534242u;
  for (std::uint8_t& b : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<std::uint8_t>(x & 0xffu);
  }
  return bytes;
}

class BurnVerifyTest : public testsupport::RecordingFixture {
 protected:
  void SetUp() override {
    addRecorder(static_cast<std::int32_t>(kFreeSectors), static_cast<std::int32_t>(kFreeSectors));
  }

  // The window shown, the blank disc and an ISO file of isoSize bytes chosen, Verify as given.
  void choose(std::size_t isoSize, bool verify) {
    fake.devices.addFile(kIso, isoBytes(isoSize));
    createAndShow();
    form->TabControl1.userSelect(3);
    form->drive3.userPick(0);
    form->image3.Text = kIso;
    form->imagesizebyte3.Caption = std::to_string(isoSize);
    form->CheckBox2.Checked = verify;
  }

  void expectEndedAsEveryBurn() {
    EXPECT_EQ(drive().ejects, 1);
    expectDiscChoiceCleared();
    EXPECT_FALSE(form->jobrunning);
    EXPECT_FALSE(form->Timer1.Enabled);
    EXPECT_EQ(form->progresbar.Style.get(), vcl::TProgressBarStyle::pbstNormal);
    EXPECT_EQ(form->progresbar.Position.get(), 0);
    EXPECT_TRUE(fake.application.Terminated());
  }
};

struct VerifyCase {
  const char* name;
  bool verify;
  std::size_t isoSize;
  std::optional<std::uint64_t> decayedByte;
  fake::Outcome read;
  bool readsBack;
  const char* errorText;   // the error box, nullptr for none
  const char* noticeText;  // the information box, nullptr for none
};

void PrintTo(const VerifyCase& c, std::ostream* os) { *os << c.name; }

class VerifyCaseTest : public BurnVerifyTest, public ::testing::WithParamInterface<VerifyCase> {};

TEST_P(VerifyCaseTest, ReadsBackComparesAndEndsAsEveryBurn) {
  const VerifyCase& c = GetParam();
  drive().decayedByte = c.decayedByte;
  drive().readOutcome = c.read;
  drive().readsBack = c.readsBack;
  choose(c.isoSize, c.verify);
  form->start3.Click();
  waitForJobEnd();

  EXPECT_EQ(drive().writtenIsos, std::vector<std::string>{kIso});
  if (!c.verify) {
    // Exactly as a burn without it: the disc is never opened again.
    EXPECT_EQ(count("openReadBack(id-a,Sektoro)"), 0);
    EXPECT_EQ(drive().sectorReads, 0);
  } else {
    EXPECT_EQ(count("openReadBack(id-a,Sektoro)"), 1);
  }
  if (c.errorText != nullptr) {
    ASSERT_NO_FATAL_FAILURE(expectOneErrorBox(c.errorText, MsgButtons::Ok));
  } else if (c.noticeText != nullptr) {
    ASSERT_EQ(fake.dialogs.shown.size(), 1u);
    EXPECT_EQ(fake.dialogs.shown[0].text, c.noticeText);
    EXPECT_EQ(fake.dialogs.shown[0].icon, MsgIcon::Information);
  } else {
    // A burn shows no completion message, verified or not.
    EXPECT_TRUE(fake.dialogs.shown.empty()) << fake.dialogs.shown.front().text;
  }
  expectEndedAsEveryBurn();
}

constexpr std::size_t kSector = 2048;
// More than one piece of the read-back (512 sectors), ending inside a sector.
constexpr std::size_t kLongIso = 1100 * kSector + 700;

INSTANTIATE_TEST_SUITE_P(
    Cases, VerifyCaseTest,
    ::testing::Values(
        VerifyCase{"Clear", false, kLongIso, 5 * kSector, fake::Outcome::Success, true, nullptr, nullptr},
        VerifyCase{"Equal", true, kLongIso, std::nullopt, fake::Outcome::Success, true, nullptr, nullptr},
        VerifyCase{"EqualWholeSectors", true, 3 * kSector, std::nullopt, fake::Outcome::Success, true, nullptr,
                   nullptr},
        VerifyCase{"FirstByte", true, kLongIso, 0, fake::Outcome::Success, true,
                   "Verification failed: sector 0 of the disc does not hold what the ISO file holds.", nullptr},
        // In the third piece: the sector counts from the disc's start, not the piece's.
        VerifyCase{"LaterPiece", true, kLongIso, 1030 * kSector + 17, fake::Outcome::Success, true,
                   "Verification failed: sector 1030 of the disc does not hold what the ISO file holds.", nullptr},
        // Past the ISO's end inside its last sector: the padding must read as zeros.
        VerifyCase{"Padding", true, kLongIso, 1100 * kSector + 1000, fake::Outcome::Success, true,
                   "Verification failed: sector 1100 of the disc does not hold what the ISO file holds.", nullptr},
        VerifyCase{"ReadFails", true, kLongIso, std::nullopt, fake::Outcome::Failure, true,
                   "The media is not writable.", nullptr},
        VerifyCase{"CannotReadBack", true, kLongIso, std::nullopt, fake::Outcome::Success, false, nullptr,
                   recording::kNoReadBack}),
    [](const ::testing::TestParamInfo<VerifyCase>& c) { return std::string(c.param.name); });

// The box is read when the burn has completed: ticked during the burn, the disc is read back.
TEST_F(BurnVerifyTest, TheBoxTickedDuringTheBurnCounts) {
  drive().writeOutcome = fake::Outcome::Hold;
  drive().decayedByte = 4 * kSector;
  choose(10 * kSector, false);
  form->start3.Click();
  ASSERT_TRUE(fake.recording.waitUntilHeld());
  form->CheckBox2.Checked = true;
  fake.recording.release();
  waitForJobEnd();

  ASSERT_NO_FATAL_FAILURE(expectOneErrorBox(
      "Verification failed: sector 4 of the disc does not hold what the ISO file holds.", MsgButtons::Ok));
  expectEndedAsEveryBurn();
}

// A close of the window while the disc is read back ends the burn as a cancelled one: no box,
// the disc out, the program ended. Meanwhile the bar counts the read-back and the clock runs.
TEST_F(BurnVerifyTest, ACloseDuringTheReadBackEndsItAsACancelledBurn) {
  drive().readOutcome = fake::Outcome::Hold;
  choose(kLongIso, true);
  form->start3.Click();
  // The worker asks the main thread for the box before it reads: serve it meanwhile.
  ASSERT_TRUE(pumpUntil([this]() { return fake.recording.waitUntilHeld(std::chrono::milliseconds(10)); }));
  ASSERT_TRUE(pumpUntil([this]() { return form->progresbar.Style.get() == vcl::TProgressBarStyle::pbstNormal; }));
  EXPECT_EQ(form->progresbar.Max.get(), 1101);
  EXPECT_EQ(form->progresbar.Position.get(), 0);
  EXPECT_TRUE(form->Timer1.Enabled);

  form->Close();
  EXPECT_TRUE(form->Visible);
  fake.recording.release();
  waitForJobEnd();

  EXPECT_EQ(drive().sectorReads, 1);
  EXPECT_TRUE(fake.dialogs.shown.empty()) << fake.dialogs.shown.front().text;
  expectEndedAsEveryBurn();
}

// A service that checks the disc inside its write (IMAPI2): it is told at the start, reads nothing
// back afterwards, and its failure is the burn's.
struct InWriteCase {
  const char* name;
  bool tickedAtStart;
  bool decayed;
  bool askedToVerify;
  const char* errorText;
  bool notice;
};

void PrintTo(const InWriteCase& c, std::ostream* os) { *os << c.name; }

class InWriteTest : public BurnVerifyTest, public ::testing::WithParamInterface<InWriteCase> {};

TEST_P(InWriteTest, TheServiceIsAskedBeforeTheWrite) {
  const InWriteCase& c = GetParam();
  fake.recording.checksWhileWriting = true;
  drive().writeOutcome = fake::Outcome::Hold;
  if (c.decayed) drive().decayedByte = 7;
  choose(4 * kSector, c.tickedAtStart);
  form->start3.Click();
  ASSERT_TRUE(fake.recording.waitUntilHeld());
  form->CheckBox2.Checked = true;  // ticked when the burn completes, in every case
  fake.recording.release();
  waitForJobEnd();

  EXPECT_EQ(drive().askedToVerify, c.askedToVerify);
  EXPECT_EQ(count("openReadBack(id-a,Sektoro)"), 0);
  if (c.errorText != nullptr) {
    ASSERT_NO_FATAL_FAILURE(expectOneErrorBox(c.errorText, MsgButtons::Ok));
  } else if (c.notice) {
    ASSERT_EQ(fake.dialogs.shown.size(), 1u);
    EXPECT_EQ(fake.dialogs.shown[0].icon, MsgIcon::Information);
    EXPECT_NE(fake.dialogs.shown[0].text.find("not verified"), std::string::npos) << fake.dialogs.shown[0].text;
  } else {
    EXPECT_TRUE(fake.dialogs.shown.empty()) << fake.dialogs.shown.front().text;
  }
  expectEndedAsEveryBurn();
}

INSTANTIATE_TEST_SUITE_P(Cases, InWriteTest,
                         ::testing::Values(InWriteCase{"Equal", true, false, true, nullptr, false},
                                           InWriteCase{"Different", true, true, true, "The media failed verification.",
                                                       false},
                                           InWriteCase{"TickedTooLate", false, true, false, nullptr, true}),
                         [](const ::testing::TestParamInfo<InWriteCase>& c) { return std::string(c.param.name); });

}  // namespace
