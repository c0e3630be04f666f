// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window on the fake platform with pages 0 to 2 filled in as after choosing a device and
// a file, for the copy jobs, and a power double that records the window at the shutdown order.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/form_fixture.h"
#include "support/run_gate.h"

namespace testsupport {

// The fake disk most copy tests use, and the box a completed copy shows.
inline constexpr const char* kDisk1 = "\\\\.\\PhysicalDrive1";
inline constexpr const char* kCompleted = "Clone process completed successfully.";

// What the window showed when the shutdown was ordered.
struct ShutdownSnapshot {
  std::string drive0, drive1, drive2, clock;
  bool jobrunning = true;
  int progress = -1;
};

class CopyFixture : public FormFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The user's way to a page ready to Start: its tab, a Refresh when the entry is not listed with
  // these figures yet, the entry's row picked, and the file chosen through its dialog (Save As on
  // pages 0 and 2, Browse on page 1). entry names the row by its first word ("PhysicalDrive1",
  // "E:", "CdRom0"); a row the window does not offer with these figures fails the test. The
  // probes and opens of the listing and the Browse are forgotten: fake.devices.opens() then holds
  // only what the job opens. imageBytes is what Browse must measure; -1: an image of unknown size.
  void choosePage0(const std::string& entry, std::int64_t sectorSize, std::int64_t total, const std::string& image);
  void choosePage1(const std::string& image, std::int64_t imageBytes, const std::string& entry, std::int64_t sectorSize,
                   std::int64_t total);
  void choosePage2(const std::string& entry, std::int64_t sectorSize, std::int64_t total, const std::string& iso);
  // The user's click: fails the test when the button is not enabled and shown. After Browse on
  // page 1, the main thread is served until the image's measure has shown what it found.
  void click(vcl::TButton& button);
  // The user selects tab page (0 to 3).
  void showPage(int page);
  // Runs the job the click started to its end, the worker free.
  void runToEnd() { waitForJobEnd(); }
  // Runs the job with the main thread applying each chunk's progress before the next chunk.
  void stepToEnd(RunGate& gate);
  [[nodiscard]] std::string clock() const;
  [[nodiscard]] bool anyWorkerActive() const;
  // The row of the listed entry on page 0, 1 (disks) or 2 (discs), listing anew when it is
  // missing or shows other figures; -1 after a failure.
  int listedRow(int page, const std::string& entry, std::int64_t sectorSize, std::int64_t total);
  // The file dialog answers name; the image's volume gets room when the test gave it none.
  void chooseFile(vcl::TButton& button, const std::string& name);

  std::vector<int> positions;  // each position progresbar took, in order
  vcl::Subscription positionWatch;
  std::vector<ShutdownSnapshot> shutdowns;

 private:
  // Records the window at each shutdown order instead of shutting anything down.
  class RecordingPower : public platform::Power {
   public:
    explicit RecordingPower(CopyFixture& fixture) : fixture_(fixture) {}
    void shutdown() override;

   private:
    CopyFixture& fixture_;
  };
  RecordingPower power_{*this};
};

// The bytes of a medium, from offset, as a vector (devices and files alike).
std::vector<std::uint8_t> bytesOf(fake::FakeDeviceIo& io, const std::string& name, std::uint64_t offset,
                                  std::size_t count);

}  // namespace testsupport
