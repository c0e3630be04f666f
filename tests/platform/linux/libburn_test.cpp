// SPDX-License-Identifier: GPL-3.0-or-later
// The libburn recording service on pseudo-drives: files of the test's own, never a real drive.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/program_windows.h"
#include "platform/fake/fake_platform.h"
#include "platform/linux/recording/libburn_recording_service.h"
#include "recording/outcome_text.h"
#include "support/deadline.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using linuxplatform::LibburnOptions;
using linuxplatform::LibburnRecordingService;

using TempDir = testsupport::TempDir;

std::vector<char> readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An image of whole 2048-byte sectors whose every sector differs from the others.
std::vector<char> writeIso(const std::string& path, int sectors) {
  std::vector<char> bytes(static_cast<std::size_t>(sectors) * 2048);
  std::uint32_t x = 2463534242u;
  for (char& b : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<char>(x & 0xffu);
  }
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

class LibburnTest : public ::testing::Test {
 protected:
  LibburnTest() : disc(dir.file("disc")), iso(dir.file("image.iso")) {
    std::ofstream(disc, std::ios::binary).flush();  // an empty file: a blank medium
  }
  [[nodiscard]] LibburnOptions pseudoOnly() const {
    LibburnOptions options;
    options.scanSystemDrives = false;
    options.pseudoDrives = {"stdio:" + disc};
    return options;
  }

  TempDir dir;
  std::string disc;
  std::string iso;
};

TEST_F(LibburnTest, TheListedPseudoDriveTakesAnIsoByteForByte) {
  const std::vector<char> image = writeIso(iso, 300);
  LibburnRecordingService service(pseudoOnly());
  const auto listed = service.listRecorders("Sektoro");
  ASSERT_TRUE(listed.ok()) << listed.status.text;
  ASSERT_EQ(listed.value.size(), 1u);
  const platform::RecorderInfo& drive = listed.value[0];
  EXPECT_EQ(drive.uniqueId, "stdio:" + disc);
  EXPECT_EQ(drive.mountPath, disc);
  EXPECT_TRUE(drive.supported);
  // Blank: all of it is free, and there is room for the image.
  EXPECT_EQ(drive.freeSectors, drive.totalSectors);
  EXPECT_GE(drive.freeSectors, 300);

  const platform::CancelToken cancel;
  const platform::JobOutcome burnt = service.burn({drive.uniqueId, iso, "Sektoro"}, cancel);
  ASSERT_EQ(burnt.end, platform::JobEnd::Done) << burnt.text;
  EXPECT_TRUE(service.eject(drive.uniqueId, "Sektoro").ok);
  EXPECT_EQ(readAll(disc), image);
}

TEST_F(LibburnTest, AFileThatCannotBeOpenedFailsTheBurnWithTheSystemsText) {
  LibburnRecordingService service(pseudoOnly());
  ASSERT_TRUE(service.listRecorders("Sektoro").ok());
  const platform::CancelToken cancel;
  const platform::JobOutcome burnt = service.burn({"stdio:" + disc, dir.file("missing.iso"), "Sektoro"}, cancel);
  EXPECT_EQ(burnt.end, platform::JobEnd::Failed);
  EXPECT_EQ(burnt.text, "No such file or directory");
  // A pipe in the ISO's place fails at once instead of waiting for a writer.
  ASSERT_EQ(::mkfifo(dir.file("pipe.iso").c_str(), 0600), 0);
  const platform::JobOutcome piped = service.burn({"stdio:" + disc, dir.file("pipe.iso"), "Sektoro"}, cancel);
  EXPECT_EQ(piped.end, platform::JobEnd::Failed);
  EXPECT_EQ(piped.text, "The ISO image is not a regular file.");
  EXPECT_TRUE(readAll(disc).empty());
}

// A recorder's address names a drive only as long as that drive is there: a burn, an erase or an
// eject reaches only the drive the address stood for when the recorders were listed.
TEST_F(LibburnTest, AJobReachesOnlyTheDriveItsAddressWasListedWith) {
  writeIso(iso, 64);
  LibburnRecordingService service(pseudoOnly());
  const platform::CancelToken cancel;
  const std::string address = "stdio:" + disc;
  // Never listed: nothing is written.
  EXPECT_EQ(service.burn({address, iso, "Sektoro"}, cancel).text, "No such device");
  ASSERT_TRUE(service.listRecorders("Sektoro").ok());
  // Another medium under the same address (a new file in the old one's place).
  std::filesystem::remove(disc);
  std::ofstream(disc, std::ios::binary).flush();
  const platform::JobOutcome burnt = service.burn({address, iso, "Sektoro"}, cancel);
  EXPECT_EQ(burnt.end, platform::JobEnd::Failed);
  EXPECT_EQ(burnt.text, "No such device");
  EXPECT_EQ(service.erase({address, "Sektoro"}, cancel).text, "No such device");
  EXPECT_FALSE(service.eject(address, "Sektoro").ok);
  EXPECT_TRUE(readAll(disc).empty());
  // Listed again, the address reaches the drive now there.
  ASSERT_TRUE(service.listRecorders("Sektoro").ok());
  EXPECT_EQ(service.burn({address, iso, "Sektoro"}, cancel).end, platform::JobEnd::Done);
  EXPECT_EQ(readAll(disc), readAll(iso));
}

// The close of the window came after the burn had started and before its write began.
TEST_F(LibburnTest, ACancelAskedBeforeTheWriteBeginsEndsTheBurnAsCancelledWithTheDiscUntouched) {
  writeIso(iso, 64);
  LibburnRecordingService service(pseudoOnly());
  ASSERT_TRUE(service.listRecorders("Sektoro").ok());
  platform::CancelToken cancel;
  cancel.request();
  const platform::JobOutcome burnt = service.burn({"stdio:" + disc, iso, "Sektoro"}, cancel);
  EXPECT_EQ(burnt.end, platform::JobEnd::Cancelled) << burnt.text;
  EXPECT_TRUE(readAll(disc).empty());
}

// A cancel that comes while the write runs ends it early, as cancelled and not as failed. The
// drive is a named pipe that the test reads only when it chooses, so the write waits in the
// middle.
TEST_F(LibburnTest, ACancelDuringTheWriteEndsItEarlyAsCancelled) {
  writeIso(iso, 4096);  // 8 MB: far more than a pipe holds
  const std::string pipe = dir.file("drive.fifo");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  LibburnOptions options;
  options.scanSystemDrives = false;
  options.pseudoDrives = {"stdio:" + pipe};
  LibburnRecordingService service(options);
  ASSERT_TRUE(service.listRecorders("Sektoro").ok());

  platform::CancelToken cancel;
  std::atomic<bool> done{false};
  platform::JobOutcome burnt;
  std::thread burning([&]() {
    burnt = service.burn({"stdio:" + pipe, iso, "Sektoro"}, cancel);
    done = true;
  });
  // Data arriving in the pipe means the write is under way.
  std::vector<char> chunk(65536);
  std::size_t received = 0;
  for (int i = 0; i < 1000 && received == 0; ++i) {
    const ssize_t n = ::read(reader, chunk.data(), chunk.size());
    if (n > 0) received += static_cast<std::size_t>(n);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_GT(received, 0u);  // without data the write never began; the checks below say so
  cancel.request();
  // Drain the pipe so the write can notice the cancel.
  const auto deadline = std::chrono::steady_clock::now() + testsupport::kWaitLimit;
  while (!done && std::chrono::steady_clock::now() < deadline) {
    const ssize_t n = ::read(reader, chunk.data(), chunk.size());
    if (n > 0) received += static_cast<std::size_t>(n);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // A write that ignored the cancel is ended by the reader going away, so the test fails, not hangs.
  const bool endedInTime = done;
  ::close(reader);
  burning.join();
  EXPECT_TRUE(endedInTime) << "the burn did not end on the cancel";
  EXPECT_EQ(burnt.end, platform::JobEnd::Cancelled) << burnt.text;
  EXPECT_LT(received, 4096u * 2048u);
}

// What a burn wrote is read back sector by sector from the pseudo-drive's file; a pipe, which
// keeps nothing, has nothing to read back.
TEST_F(LibburnTest, TheWrittenDiscReadsBackAndAPipeHasNothingToReadBack) {
  const std::vector<char> image = writeIso(iso, 40);
  LibburnRecordingService service(pseudoOnly());
  ASSERT_TRUE(service.listRecorders("Sektoro").ok());
  const platform::CancelToken cancel;
  ASSERT_EQ(service.burn({"stdio:" + disc, iso, "Sektoro"}, cancel).end, platform::JobEnd::Done);
  {
    auto opened = service.openReadBack("stdio:" + disc, "Sektoro");
    ASSERT_TRUE(opened.ok()) << opened.status.text;
    ASSERT_TRUE(opened.value);
    std::vector<char> back(image.size());
    // Two reads, the second from the middle and across libburn's steps of 32 sectors.
    ASSERT_TRUE(opened.value->read(0, 5, reinterpret_cast<std::uint8_t*>(back.data())).ok);
    const platform::ServiceStatus rest =
        opened.value->read(5, 35, reinterpret_cast<std::uint8_t*>(back.data()) + 5 * 2048);
    ASSERT_TRUE(rest.ok) << rest.text;
    EXPECT_EQ(back, image);
    // Past the written sectors a read fails with a text.
    std::vector<std::uint8_t> past(2048);
    const platform::ServiceStatus beyond = opened.value->read(41, 1, past.data());
    EXPECT_FALSE(beyond.ok);
    EXPECT_FALSE(beyond.text.empty());
  }

  const std::string pipe = dir.file("drive.fifo");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  LibburnOptions options;
  options.scanSystemDrives = false;
  options.pseudoDrives = {"stdio:" + pipe};
  LibburnRecordingService pipes(options);
  ASSERT_TRUE(pipes.listRecorders("Sektoro").ok());
  const auto none = pipes.openReadBack("stdio:" + pipe, "Sektoro");
  EXPECT_TRUE(none.ok()) << none.status.text;
  EXPECT_FALSE(none.value);
  ::close(reader);
}

// The main window over libburn, with fakes for the other ports.
class LibburnWindowTest : public LibburnTest {
 protected:
  void SetUp() override { build(pseudoOnly()); }
  // libburn serves one service per process: the old one goes before the new one starts.
  void build(const LibburnOptions& options) {
    dropWindows();
    service.reset();
    service = std::make_unique<LibburnRecordingService>(options);
    windows = std::make_unique<app::ProgramWindows>(
        platform::Platform{fake.devices, fake.shell, fake.power, *service, fake.hashing}, fake.application);
    form = &windows->main();
  }
  void dropWindows() {
    form = nullptr;
    windows.reset();
  }
  void TearDown() override {
    form->windDown();
    testsupport::serveUntil(fake.application,
                            [this]() { return !form->threadrec.Active() && !form->erasethread.Active(); });
    dropWindows();
  }
  void pickThePseudoDrive() {
    form->listrecorders();
    ASSERT_EQ(form->drive3.Items.Count(), 1);
    form->drive3.userPick(0);
  }

  fake::FakePlatform fake;
  std::unique_ptr<LibburnRecordingService> service;
  std::unique_ptr<app::ProgramWindows> windows;
  faqja1::TForm1* form = nullptr;
};

TEST_F(LibburnWindowTest, ThePseudoDriveIsListedWithTheFiguresOfItsMedium) {
  pickThePseudoDrive();
  const std::string row = form->drive3.Items[0];
  EXPECT_EQ(row.rfind(disc + " [", 0), 0u) << row;
  EXPECT_EQ(row.back(), ']');
  EXPECT_EQ(form->recorderindex, 0);
  EXPECT_EQ(form->recorderlist[0].uniqueid, "stdio:" + disc);
  const std::int64_t sectors = std::stoll(form->sectors3.Caption.get());
  EXPECT_GT(sectors, 0);
  EXPECT_EQ(form->freesectors3.Caption.get(), form->sectors3.Caption.get());
  EXPECT_EQ(form->freespacebytes.Caption.get(), std::to_string(sectors * 2048));
  EXPECT_EQ(form->freespacegiga.Caption.get(), std::to_string(sectors * 2048 / 1073741824));
}

TEST_F(LibburnWindowTest, ABurnFromTheWindowWritesTheIsoAndEndsTheProgram) {
  const std::vector<char> image = writeIso(iso, 64);
  pickThePseudoDrive();
  form->image3.Text = iso;
  form->imagesizebyte3.Caption = std::to_string(image.size());
  form->start3Click(&form->start3);
  testsupport::serveUntil(fake.application, [this]() { return !form->threadrec.Active(); });

  EXPECT_TRUE(fake.dialogs.shown.empty()) << fake.dialogs.shown.front().text;
  EXPECT_EQ(readAll(disc), image);
  EXPECT_TRUE(fake.application.Terminated());
}

// The user closes the window while the disc is being written: the write stops early, nothing is
// reported, and the program ends as after every burn. The drive is a named pipe the test drains.
TEST_F(LibburnWindowTest, ACloseDuringTheBurnStopsTheWriteAndTheProgramEndsWithoutAnError) {
  const std::vector<char> image = writeIso(iso, 4096);  // 8 MB: far more than a pipe holds
  const std::string pipe = dir.file("drive.fifo");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  LibburnOptions options;
  options.scanSystemDrives = false;
  options.pseudoDrives = {"stdio:" + pipe};
  build(options);
  ASSERT_NO_FATAL_FAILURE(pickThePseudoDrive());
  form->image3.Text = iso;
  form->imagesizebyte3.Caption = std::to_string(image.size());
  fake.dialogs.answers = {platform::MsgResult::Yes};  // a pipe may count as smaller than the image
  form->start3Click(&form->start3);
  ASSERT_TRUE(form->threadrec.Active());

  std::vector<char> chunk(65536);
  std::size_t received = 0;
  const auto drain = [&]() {
    const ssize_t n = ::read(reader, chunk.data(), chunk.size());
    if (n > 0) received += static_cast<std::size_t>(n);
  };
  testsupport::serveUntil(fake.application, [&]() {
    drain();
    return received > 0 || !form->threadrec.Active();
  });
  ASSERT_GT(received, 0u) << "the write never began";
  form->Close();
  // The first close only stops the burn; the program ends through the burn's end.
  EXPECT_FALSE(fake.application.Terminated());
  testsupport::serveUntil(fake.application, [&]() {
    drain();
    return !form->threadrec.Active();
  });
  ::close(reader);

  EXPECT_LT(received, image.size());
  // No failure: only the size question, and the note of what a cancelled burn leaves.
  for (const auto& shown : fake.dialogs.shown) {
    if (shown.text == recording::kBurnCancelNote) continue;
    EXPECT_EQ(shown.buttons, platform::MsgButtons::YesNo) << "only the size question: " << shown.text;
  }
  EXPECT_EQ(std::count_if(fake.dialogs.shown.begin(), fake.dialogs.shown.end(),
                          [](const auto& shown) { return shown.text == recording::kBurnCancelNote; }),
            1);
  EXPECT_TRUE(fake.application.Terminated());
}

// The libburn service with a moment between the write and the read-back in which the test spoils
// the written file, as a disc that did not keep what was burnt.
class SpoilingService : public platform::RecordingService {
 public:
  SpoilingService(platform::RecordingService& inner, std::function<void()> spoil)
      : inner_(inner), spoil_(std::move(spoil)) {}
  platform::ServiceResult<std::vector<platform::RecorderInfo>> listRecorders(const std::string& client) override {
    return inner_.listRecorders(client);
  }
  platform::JobOutcome burn(const platform::BurnRequest& request, const platform::CancelToken& cancel) override {
    return inner_.burn(request, cancel);
  }
  platform::JobOutcome erase(const platform::EraseRequest& request, const platform::CancelToken& cancel) override {
    return inner_.erase(request, cancel);
  }
  platform::ServiceStatus eject(const std::string& id, const std::string& client) override {
    return inner_.eject(id, client);
  }
  platform::ServiceResult<std::unique_ptr<platform::DiscReader>> openReadBack(const std::string& id,
                                                                              const std::string& client) override {
    ++readBacks;
    if (spoil_) spoil_();
    return inner_.openReadBack(id, client);
  }
  int readBacks = 0;

 private:
  platform::RecordingService& inner_;
  std::function<void()> spoil_;
};

// A burn with Verify from the window: the pseudo-drive's file is read back through libburn and
// compared with the ISO file, which the window reads through the file port.
class LibburnVerifyTest : public LibburnWindowTest {
 protected:
  void burnVerified(const std::function<void()>& spoil) {
    const std::vector<char> image = writeIso(iso, 700);  // more than one piece of the read-back
    fake.devices.addFile(iso, std::vector<std::uint8_t>(image.begin(), image.end()));
    dropWindows();
    spoiling = std::make_unique<SpoilingService>(*service, spoil);
    windows = std::make_unique<app::ProgramWindows>(
        platform::Platform{fake.devices, fake.shell, fake.power, *spoiling, fake.hashing}, fake.application);
    form = &windows->main();
    pickThePseudoDrive();
    form->image3.Text = iso;
    form->imagesizebyte3.Caption = std::to_string(image.size());
    form->CheckBox2.Checked = true;
    form->start3Click(&form->start3);
    testsupport::serveUntil(fake.application, [this]() { return !form->threadrec.Active(); });
    EXPECT_EQ(spoiling->readBacks, 1);
    EXPECT_TRUE(fake.application.Terminated());
  }
  std::unique_ptr<SpoilingService> spoiling;
};

TEST_F(LibburnVerifyTest, AnEqualDiscPassesWithoutAMessage) {
  burnVerified(nullptr);
  EXPECT_TRUE(fake.dialogs.shown.empty()) << fake.dialogs.shown.front().text;
  EXPECT_EQ(readAll(disc), readAll(iso));
}

TEST_F(LibburnVerifyTest, AByteSpoiltAfterTheWriteIsReportedWithItsSector) {
  burnVerified([this]() {
    std::fstream file(disc, std::ios::binary | std::ios::in | std::ios::out);
    file.seekg(613 * 2048 + 99);
    const char was = static_cast<char>(file.get());
    file.seekp(613 * 2048 + 99);
    file.put(static_cast<char>(~was));
  });
  ASSERT_EQ(fake.dialogs.shown.size(), 1u);
  EXPECT_EQ(fake.dialogs.shown[0].text,
            "Verification failed: sector 613 of the disc does not hold what the ISO file holds.");
  EXPECT_EQ(fake.dialogs.shown[0].icon, platform::MsgIcon::Error);
}

TEST_F(LibburnWindowTest, AnEraseThePseudoDriveCannotDoIsReported) {
  writeIso(iso, 16);
  pickThePseudoDrive();
  form->erase3Click(&form->erase3);
  testsupport::serveUntil(fake.application, [this]() { return !form->erasethread.Active(); });

  ASSERT_EQ(fake.dialogs.shown.size(), 1u);
  EXPECT_FALSE(fake.dialogs.shown[0].text.empty());
  EXPECT_EQ(fake.dialogs.shown[0].caption, "Sektoro");
  EXPECT_EQ(fake.dialogs.shown[0].icon, platform::MsgIcon::Error);
  EXPECT_FALSE(fake.application.Terminated());
}

}  // namespace
