// SPDX-License-Identifier: GPL-3.0-or-later
// The verbs on the fake platform: the window's checks and questions, refusals, failures, Ctrl+C,
// the shutdown and the recording service.
#include "cli/cli_program.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli/fake_console.h"
#include "platform/fake/fake_platform.h"
#include "support/compressed_bytes.h"
#include "support/pattern_bytes.h"

namespace {

constexpr std::uint64_t kDiskBytes = std::uint64_t{1} << 20;
constexpr const char* kImage = "D:\\images\\disk.dskraw";

class CliProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake.shell.letters['D'] = {std::string("Data"), std::uint64_t{100} << 30, platform::kDriveFixed};
    fake.devices.addDevice("\\\\.\\PhysicalDrive1", 512, kDiskBytes).seed = 5;
  }

  int run(std::vector<std::string> args) {
    args.insert(args.begin(), "sektoro-cli");
    return cli::runCli(args, {fake.ports(), console, {}});
  }

  fake::FakePlatform fake;
  testsupport::FakeConsole console;
};

TEST_F(CliProgramTest, ASaveCopiesEveryByteAndShutsDownOnlyWhenAsked) {
  EXPECT_EQ(run({"save", "physicaldrive1", kImage}), 0) << console.error;
  EXPECT_EQ(fake.devices.find(kImage)->contents(), fake.devices.find("\\\\.\\PhysicalDrive1")->contents());
  EXPECT_EQ(fake.power.shutdowns, 0);
  EXPECT_EQ(fake.devices.openHandleCount(), 0);

  EXPECT_EQ(run({"--shutdown", "save", "\\\\.\\PhysicalDrive1", "D:\\images\\second.dskraw"}), 0) << console.error;
  EXPECT_EQ(fake.power.shutdowns, 1);
}

TEST_F(CliProgramTest, TheSaveChecksOfTheWindowRefuseBeforeAnythingIsCreated) {
  fake.devices.addFile(kImage, {1, 2, 3});
  fake.shell.letters['F'] = {std::string("Small"), std::uint64_t{1} << 20, platform::kDriveFixed};
  struct Case {
    const char* image;
    const char* text;
  };
  for (const Case& c : {Case{kImage, "File name exists!"}, Case{"F:\\disk.dskraw", "Not enough free space!"}}) {
    console.error.clear();
    EXPECT_EQ(run({"--shutdown", "save", "PhysicalDrive1", c.image}), 1);
    EXPECT_NE(console.error.find(c.text), std::string::npos) << console.error;
  }
  EXPECT_EQ(fake.devices.find(kImage)->contents(), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_TRUE(fake.devices.created().empty());
  // A job that never started shuts nothing down.
  EXPECT_EQ(fake.power.shutdowns, 0);
}

// A label is whatever a file system holds: every verb prints it escaped, as the listing does, so
// it can neither drive the terminal nor forge a line of the output.
TEST_F(CliProgramTest, ALabelWithControlCharactersIsPrintedEscapedByEveryVerb) {
  fake.shell.letters['E'] = {std::string("\x1b]0;PWN\a\x1b[2J\nClone process completed successfully."),
                             std::uint64_t{1} << 30, platform::kDriveRemovable};
  fake.devices.addDevice("\\\\.\\E:", 512, kDiskBytes).diskNumber = 1;
  for (const std::vector<std::string>& args : {std::vector<std::string>{"save", "E:", "D:\\images\\label.dskraw"},
                                               {"--yes", "restore", kImage, "E:"},
                                               {"list"}}) {
    if (args[0] == "--yes") fake.devices.addFile(kImage, std::vector<std::uint8_t>(kDiskBytes, 7));
    console.error.clear();
    console.output.clear();
    run(args);
    const std::string printed = console.output + console.error;
    SCOPED_TRACE(args[0] + ": " + printed);
    EXPECT_NE(printed.find("\\x1b]0;PWN\\x07\\x1b[2J\\x0aClone"), std::string::npos);
    EXPECT_EQ(printed.find('\x1b'), std::string::npos);
    EXPECT_EQ(printed.find('\a'), std::string::npos);
    // Only the job's own end says it: the label's line break forged no line.
    int completions = 0;
    for (std::size_t at = 0; (at = printed.find("Clone process completed successfully.", at)) != std::string::npos;
         ++at) {
      completions += at == 0 || printed[at - 1] == '\n' ? 1 : 0;
    }
    EXPECT_EQ(completions, args[0] == "list" ? 0 : 1);
  }
}

TEST_F(CliProgramTest, AnImageOperandThatNamesADeviceIsNeverOpened) {
  fake.devices.addDevice("\\\\.\\PhysicalDrive2", 512, kDiskBytes);
  const std::vector<std::uint8_t> before = fake.devices.find("\\\\.\\PhysicalDrive2")->contents();
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"save", "PhysicalDrive1", "\\\\.\\PhysicalDrive2"},
        std::vector<std::string>{"--yes", "restore", "//./PhysicalDrive2", "PhysicalDrive1"},
        std::vector<std::string>{"iso", "CdRom0", "\\\\.\\PhysicalDrive2"}}) {
    console.error.clear();
    EXPECT_EQ(run(args), 2);
    EXPECT_NE(console.error.find("names a device, not a file"), std::string::npos) << console.error;
  }
  EXPECT_TRUE(fake.devices.opens().empty());
  EXPECT_TRUE(fake.devices.created().empty());
  EXPECT_EQ(fake.devices.find("\\\\.\\PhysicalDrive2")->contents(), before);
}

TEST_F(CliProgramTest, TheSystemDiskIsRefusedAsTheWindowRefusesItAndNothingIsWritten) {
  fake.devices.systemDisk = 1;
  fake.devices.addFile(kImage, std::vector<std::uint8_t>(kDiskBytes, 0xAB));
  const std::vector<std::uint8_t> before = fake.devices.find("\\\\.\\PhysicalDrive1")->contents();
  EXPECT_EQ(run({"--yes", "restore", kImage, "PhysicalDrive1"}), 1);
  EXPECT_NE(console.error.find(platform::ownMessage(platform::kErrorSystemDisk)), std::string::npos) << console.error;
  EXPECT_EQ(fake.devices.find("\\\\.\\PhysicalDrive1")->contents(), before);
  EXPECT_EQ(fake.devices.openHandleCount(), 0);
}

TEST_F(CliProgramTest, AFailedWriteEndsWithTheSystemsTextAndNoSuccess) {
  fake.devices.find("\\\\.\\PhysicalDrive1")->faults.push_back({fake::Op::Write, fake::kErrorCrc, 0});
  fake.devices.addFile(kImage, std::vector<std::uint8_t>(kDiskBytes, 0xAB));
  EXPECT_EQ(run({"restore", kImage, "PhysicalDrive1"}), 1);
  EXPECT_NE(console.error.find("Sektoro: Data error (cyclic redundancy check)."), std::string::npos) << console.error;
  EXPECT_EQ(console.error.find("completed successfully"), std::string::npos);
  EXPECT_EQ(fake.devices.openHandleCount(), 0);
}

TEST_F(CliProgramTest, TheSizeQuestionOnATerminalGoesOnOnlyAfterYes) {
  const std::vector<std::uint8_t> before = fake.devices.find("\\\\.\\PhysicalDrive1")->contents();
  fake.devices.addFile(kImage, std::vector<std::uint8_t>(4096, 0xAB));
  console.terminalInput = true;
  struct Case {
    std::vector<std::string> typed;
    int code;
  };
  // No, an empty line, the input's end (or Ctrl+C): cancelled, nothing written. Then Yes.
  for (const Case& c : {Case{{"n"}, 3}, Case{{""}, 3}, Case{{}, 3}, Case{{" YES "}, 0}}) {
    console.answers.assign(c.typed.begin(), c.typed.end());
    console.error.clear();
    EXPECT_EQ(run({"restore", kImage, "PhysicalDrive1"}), c.code) << console.error;
    EXPECT_NE(console.error.find("The Source is smaller than Destination! (Do you want to Continue?) [y/N]"),
              std::string::npos)
        << console.error;
    if (c.code != 0) {
      EXPECT_EQ(fake.devices.find("\\\\.\\PhysicalDrive1")->contents(), before);
    }
  }
  const std::vector<std::uint8_t> after = fake.devices.find("\\\\.\\PhysicalDrive1")->bytes(0, 8192);
  EXPECT_EQ(std::vector<std::uint8_t>(after.begin(), after.begin() + 4096), std::vector<std::uint8_t>(4096, 0xAB));
  // Past the image the disk's start is blank: a disk restore zeroes its first MiB.
  EXPECT_TRUE(std::all_of(after.begin() + 4096, after.end(), [](std::uint8_t b) { return b == 0; }));
}

// A compressed image is measured once: the job reads it through the handle its measure opened. One
// whose index does not read is refused with the codec's text before the target is opened.
TEST_F(CliProgramTest, ACompressedImageIsMeasuredOnceAndADamagedOneRefusedBeforeTheTarget) {
  const std::vector<std::uint8_t> data = testsupport::patternBytes(9, kDiskBytes);
  const std::vector<std::uint8_t> xz = testsupport::compressedWith("xz -q -c in > out", data);
  const std::string image = "D:\\images\\disk.dskraw.xz";
  fake.devices.addFile(image, xz);
  EXPECT_EQ(run({"--yes", "restore", image, "PhysicalDrive1"}), 0) << console.error;
  EXPECT_EQ(fake.devices.find("\\\\.\\PhysicalDrive1")->contents(), data);
  int imageOpens = 0;
  for (const auto& open : fake.devices.opens()) imageOpens += open.name == image ? 1 : 0;
  EXPECT_EQ(imageOpens, 1);
  EXPECT_EQ(fake.devices.openHandleCount(), 0);

  fake.devices.remove(image);
  fake.devices.addFile(image, std::vector<std::uint8_t>(xz.begin(), xz.end() - 100));
  fake.devices.forgetRecords();
  console.error.clear();
  EXPECT_EQ(run({"--yes", "restore", image, "PhysicalDrive1"}), 1);
  EXPECT_NE(console.error.find("The compressed image is damaged or truncated (xz: its index does not read)."),
            std::string::npos)
      << console.error;
  for (const auto& open : fake.devices.opens()) EXPECT_NE(open.mode, platform::OpenMode::ReadWriteShared);
}

TEST_F(CliProgramTest, CtrlCDuringTheCopyCancelsAfterTheChunkInProgress) {
  int looks = 0;
  console.onLook = [&]() {
    if (++looks == 3) console.ctrlC = true;
  };
  EXPECT_EQ(run({"--shutdown", "save", "PhysicalDrive1", kImage}), 3);
  EXPECT_NE(console.error.find("Cancelled."), std::string::npos);
  EXPECT_LT(fake.devices.find(kImage)->length, kDiskBytes);
  EXPECT_GT(fake.devices.find(kImage)->length, 0U);
  // As the window's box: the end of a job that ran, whatever its end, shuts down.
  EXPECT_EQ(fake.power.shutdowns, 1);
}

// A device that stops answering holds the copy's own thread in its transfer: Ctrl+C still ends
// the job at once, as cancelled, in each direction.
TEST_F(CliProgramTest, CtrlCEndsACopyThatWaitsOnADeviceThatNoLongerAnswers) {
  // 8 MiB: a restore's blanked ends (a MiB each) lie outside the part that hangs.
  constexpr std::uint64_t kBig = std::uint64_t{8} << 20;
  fake::Medium& medium = fake.devices.addDevice("\\\\.\\PhysicalDrive2", 512, kBig);
  fake.devices.addFile("D:\\images\\whole.dskraw", std::vector<std::uint8_t>(kBig, 0x3C));
  struct Case {
    const char* what;
    std::vector<std::string> args;
    bool writes;
  };
  const Case cases[] = {
      {"a save whose source hangs", {"save", "PhysicalDrive2", kImage}, false},
      {"a restore whose target hangs", {"--yes", "restore", "D:\\images\\whole.dskraw", "PhysicalDrive2"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake.devices.remove(kImage);
    console.error.clear();
    console.ctrlC = false;
    (c.writes ? medium.writesHang : medium.readsHang) = {kBig / 2, kBig / 2 + (1 << 20)};
    // Pressed once the copy's transfer hangs: the copy's thread cannot look at it then.
    std::thread press([this, &medium]() {
      for (;;) {
        {
          const std::lock_guard lock(fake.devices.mutex);
          if (medium.hanging > 0) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      console.ctrlC = true;
    });
    const int code = run(c.args);
    press.join();
    medium.readsHang = medium.writesHang = {};
    EXPECT_EQ(code, 3) << console.error;
    EXPECT_NE(console.error.find("Cancelled."), std::string::npos) << console.error;
    EXPECT_EQ(console.error.find("semaphore"), std::string::npos) << "the hang ran out instead: " << console.error;
    EXPECT_EQ(fake.devices.openHandleCount(), 0);
  }
}

TEST_F(CliProgramTest, VerifyReadsBackPassesAndEndsWithFourOnADifference) {
  const std::string image = "D:\\images\\restore.dskraw";
  fake.devices.addFile(image, std::vector<std::uint8_t>(kDiskBytes, 0x3C));
  fake::Medium& disk = *fake.devices.find("\\\\.\\PhysicalDrive1");

  // A save that verifies leaves the image's SHA-256 beside it.
  EXPECT_EQ(run({"--verify", "save", "PhysicalDrive1", kImage}), 0) << console.error;
  EXPECT_NE(console.error.find("Verified"), std::string::npos) << console.error;
  ASSERT_NE(fake.devices.find(std::string(kImage) + ".sha256"), nullptr);
  EXPECT_GT(fake.devices.find(kImage)->readBacks, 0);

  // A restore that verifies, then one whose target loses a byte of sector 3 after the write.
  console.error.clear();
  EXPECT_EQ(run({"--verify", "restore", image, "PhysicalDrive1"}), 0) << console.error;
  EXPECT_GT(disk.readBacks, 0);
  disk.decayedByte = 3 * 512 + 17;
  console.error.clear();
  EXPECT_EQ(run({"--shutdown", "--verify", "restore", image, "PhysicalDrive1"}), 4) << console.error;
  EXPECT_NE(console.error.find("sector 3 "), std::string::npos) << console.error;
  EXPECT_EQ(console.error.find("completed successfully"), std::string::npos) << console.error;
  EXPECT_EQ(fake.power.shutdowns, 1);

  // An image whose .sha256 says otherwise is damaged: also a difference.
  disk.decayedByte.reset();
  const std::string line = std::string(64, '0') + "  restore.dskraw\n";
  fake.devices.addFile(image + ".sha256", std::vector<std::uint8_t>(line.begin(), line.end()));
  console.error.clear();
  EXPECT_EQ(run({"--verify", "restore", image, "PhysicalDrive1"}), 4) << console.error;
  EXPECT_NE(console.error.find("The image is damaged"), std::string::npos) << console.error;

  // Without --verify nothing is read back.
  const int readBacks = disk.readBacks;
  EXPECT_EQ(run({"restore", image, "PhysicalDrive1"}), 0) << console.error;
  EXPECT_EQ(disk.readBacks, readBacks);
}

// The exit code follows how the verify ended, not its words: only a difference is 4.
TEST_F(CliProgramTest, AVerifyThatCouldNotFinishIsNoDifference) {
  const struct {
    const char* what;
    std::function<void()> arrange;
    int code;
    const char* said;
  } cases[] = {
      {"the read-back is refused by the system",
       [this]() {
         // Once the copy has been stored, every read of the image fails.
         console.onLook = [this]() {
           fake::Medium* image = fake.devices.find(kImage);
           if (image != nullptr && image->flushes > 0 && image->faults.empty())
             image->faults.push_back(fake::Fault{fake::Op::Read, 23, 0});
         };
       },
       1, "Sektoro: "},
      {"a checksum file of that name appeared",
       [this]() {
         // Created once the copy has been stored, before the read-back ends.
         console.onLook = [this]() {
           const fake::Medium* image = fake.devices.find(kImage);
           if (image != nullptr && image->flushes > 0 && fake.devices.find(std::string(kImage) + ".sha256") == nullptr)
             fake.devices.addFile(std::string(kImage) + ".sha256", std::vector<std::uint8_t>{'x'});
         };
       },
       1, "a file of that name exists"},
      {"Ctrl+C while reading back",
       [this]() {
         console.onLook = [this]() {
           const fake::Medium* image = fake.devices.find(kImage);
           if (image != nullptr && image->flushes > 0) console.ctrlC = true;
         };
       },
       3, "Cancelled. The copy completed; it was not verified."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fake.devices.remove(kImage);
    fake.devices.remove(std::string(kImage) + ".sha256");
    console.error.clear();
    console.ctrlC = false;
    console.onLook = nullptr;
    c.arrange();
    EXPECT_EQ(run({"--verify", "save", "PhysicalDrive1", kImage}), c.code) << console.error;
    EXPECT_NE(console.error.find(c.said), std::string::npos) << console.error;
    EXPECT_EQ(console.error.find("completed successfully"), std::string::npos) << console.error;
    // The copy itself was stored and closed whatever the verify did.
    const fake::Medium* image = fake.devices.find(kImage);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->length, kDiskBytes);
    EXPECT_EQ(fake.devices.openHandleCount(), 0);
  }
}

class CliRecordingTest : public CliProgramTest {
 protected:
  void SetUp() override {
    CliProgramTest::SetUp();
    fake::FakeRecorder recorder;
    recorder.uniqueId = "id-e";
    recorder.mountPath = "E:\\";
    recorder.vendorId = "ACME    ";
    recorder.productId = "DVDRW";
    recorder.totalSectors = 2295104;
    recorder.freeSectors = 2295104;
    fake.recording.recorders.push_back(recorder);
    fake.devices.addFile(kIso, std::vector<std::uint8_t>(4096, 1));
  }
  static constexpr const char* kIso = "D:\\isos\\disc.iso";
};

TEST_F(CliRecordingTest, ABurnGoesToTheServiceAndItsEndIsTheExitCode) {
  struct Case {
    fake::Outcome outcome;
    int code;
    const char* said;
  };
  for (const Case& c : {Case{fake::Outcome::Success, 0, "The disc is written."},
                        Case{fake::Outcome::Failure, 1, "Sektoro: The media is not writable."}}) {
    fake.recording.recorders[0].writeOutcome = c.outcome;
    console.error.clear();
    EXPECT_EQ(run({"burn", kIso, "E:\\"}), c.code) << console.error;
    EXPECT_NE(console.error.find(c.said), std::string::npos) << console.error;
  }
  EXPECT_EQ(fake.recording.recorders[0].ejects, 2);
  EXPECT_EQ(fake.recording.recorders[0].writtenIsos, (std::vector<std::string>{kIso}));
}

// --verify reads the burnt disc back: equal ends with 0, a differing sector with 4, a disc that
// cannot be read back is said to be unverified, and a service that checks inside its write is
// asked to before it.
TEST_F(CliRecordingTest, VerifyReadsTheBurntDiscBack) {
  fake::FakeRecorder& drive = fake.recording.recorders[0];
  struct Case {
    std::optional<std::uint64_t> decayedByte;
    bool readsBack;
    bool inService;
    int code;
    const char* said;
  };
  for (const Case& c : {Case{std::nullopt, true, false, 0, "The disc is written and verified."},
                        Case{2048 + 5, true, false, 4, "sector 1 of the disc does not hold what the ISO file holds"},
                        Case{std::nullopt, false, false, 0, "not verified"},
                        Case{2048 + 5, true, true, 1, "The media failed verification."}}) {
    drive.decayedByte = c.decayedByte;
    drive.readsBack = c.readsBack;
    fake.recording.checksWhileWriting = c.inService;
    drive.sectorReads = 0;
    console.error.clear();
    EXPECT_EQ(run({"--verify", "burn", kIso, "E:\\"}), c.code) << console.error;
    EXPECT_NE(console.error.find(c.said), std::string::npos) << console.error;
    EXPECT_EQ(drive.askedToVerify, c.inService);
    EXPECT_EQ(drive.sectorReads > 0, c.readsBack && !c.inService);
  }
  // Without --verify nothing is read back.
  drive.sectorReads = 0;
  fake.recording.checksWhileWriting = false;
  EXPECT_EQ(run({"burn", kIso, "E:\\"}), 0) << console.error;
  EXPECT_EQ(drive.sectorReads, 0);
  EXPECT_EQ(drive.ejects, 5);
}

TEST_F(CliRecordingTest, CtrlCCancelsABurnUnderWay) {
  fake.recording.recorders[0].writeOutcome = fake::Outcome::Hold;
  console.onLook = [&]() {
    if (!console.ctrlC) console.ctrlC = true;
  };
  EXPECT_EQ(run({"burn", kIso, "E:\\ [ACME    DVDRW]"}), 3) << console.error;
  EXPECT_TRUE(fake.recording.recorders[0].writtenIsos.empty());
  // What is left of the disc, and how long the recorder may take to stop, is said.
  EXPECT_NE(console.error.find("may take minutes; a rewritable disc is left part-written"), std::string::npos)
      << console.error;
}

TEST_F(CliRecordingTest, ABurnAsksWhenTheIsoIsBiggerAndRefusesWithoutADisc) {
  fake.recording.recorders[0].freeSectors = 1;
  EXPECT_EQ(run({"burn", kIso, "id-e"}), 1);
  EXPECT_NE(console.error.find("The Source is bigger than Destination!"), std::string::npos) << console.error;
  fake.recording.recorders[0].totalSectors = 0;
  fake.recording.recorders[0].freeSectors = 0;
  EXPECT_EQ(run({"--yes", "burn", kIso, "id-e"}), 1);
  EXPECT_NE(console.error.find("There is no disc to write"), std::string::npos) << console.error;
  EXPECT_TRUE(fake.recording.recorders[0].writtenIsos.empty());
}

TEST_F(CliRecordingTest, AnEraseErasesAndEjects) {
  EXPECT_EQ(run({"erase", "E:\\"}), 0) << console.error;
  EXPECT_EQ(fake.recording.recorders[0].erases, 1);
  EXPECT_EQ(fake.recording.recorders[0].ejects, 1);
  EXPECT_EQ(run({"erase", "F:\\"}), 1);
  EXPECT_NE(console.error.find("is no recorder listed now"), std::string::npos);
}

// Every job keeps the machine awake from its start to its end, whatever its end; a job refused
// before it starts takes nothing.
TEST_F(CliRecordingTest, EveryJobHoldsTheMachineAwakeUntilItsEnd) {
  fake.devices.addDevice("\\\\.\\CdRom0", 2048, 20 * 2048);
  fake.recording.recorders[0].eraseOutcome = fake::Outcome::Failure;
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* reason;  // none: refused before it started
  };
  for (const Case& c : {
           Case{{"save", "PhysicalDrive1", kImage}, 0, "Save Disk/Partition to Image is running"},
           Case{{"save", "PhysicalDrive1", kImage}, 1, nullptr},  // the image exists now
           Case{{"--yes", "restore", kImage, "PhysicalDrive1"}, 0, "Save Image to Disk/Partition is running"},
           Case{{"iso", "CdRom0", "D:\\images\\disc.iso"}, 0, "Save CD/DVD/BD to ISO Image is running"},
           Case{{"burn", kIso, "E:\\"}, 0, "Burn ISO Image to CD/DVD/BD is running"},
           Case{{"erase", "E:\\"}, 1, "Erase Disc is running"},  // a failed job held it too
       }) {
    fake.stayAwake.taken.clear();
    console.error.clear();
    EXPECT_EQ(run(c.args), c.code) << console.error;
    EXPECT_EQ(fake.stayAwake.taken,
              c.reason != nullptr ? std::vector<std::string>{c.reason} : std::vector<std::string>{})
        << c.args[0];
    EXPECT_EQ(fake.stayAwake.held, 0) << c.args[0];
  }
}

TEST_F(CliRecordingTest, ListShowsEveryKindWithTheSameKeys) {
  fake.devices.addDevice("\\\\.\\D:", 512, std::uint64_t{1} << 30).diskNumber = 1;
  EXPECT_EQ(run({"list", "--json"}), 0) << console.error;
  EXPECT_NE(console.output.find(R"("kind": "volume")"), std::string::npos) << console.output;
  EXPECT_NE(console.output.find(R"("label": "Data")"), std::string::npos);
  EXPECT_NE(console.output.find(R"("kind": "disk")"), std::string::npos);
  EXPECT_NE(console.output.find(R"("kind": "recorder")"), std::string::npos);
  EXPECT_NE(console.output.find(R"("freeSectors": 2295104)"), std::string::npos);
  EXPECT_NE(console.output.find(R"("id": "id-e")"), std::string::npos);
}

}  // namespace
