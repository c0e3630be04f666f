// SPDX-License-Identifier: GPL-3.0-or-later
// `sektoro-cli save --rescue` on a real failing block device: a loop device (direct I/O) over the
// faulty FUSE file system, whose file fails every read that touches the chosen ranges. The image
// holds the source outside them and zeros inside, ddrescuelog reads the map with the same figures
// as the end text, and GNU ddrescue and Sektoro carry on each other's rescues.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/cli_process.h"
#include "support/faulty_storage.h"
#include "support/loop_device.h"
#include "support/temp_dir.h"

namespace {

using testsupport::FaultyStorage;

const std::string kCli = SEKTORO_CLI_PATH;
const std::string kFuse = SEKTORO_FAULTY_FUSE_PATH;

constexpr std::uint64_t kKiB = 1024;
constexpr std::uint64_t kMiB = kKiB * kKiB;
constexpr std::uint64_t kDiskBytes = 16 * kMiB;

struct Range {
  std::uint64_t from;
  std::uint64_t to;
};
// Whole pages: the kernel's file systems read a page at a time whatever the loop device asked.
const std::vector<Range> kBad = {{3 * kMiB + 8 * kKiB, 3 * kMiB + 12 * kKiB},
                                 {9 * kMiB, 9 * kMiB + 512 * kKiB},
                                 {kDiskBytes - 4 * kKiB, kDiskBytes}};
constexpr std::uint64_t kBadBytes = 4 * kKiB + 512 * kKiB + 4 * kKiB;

std::vector<std::string> readRules(const std::vector<Range>& bad) {
  std::vector<std::string> rules;
  for (const Range& r : bad) rules.push_back("read:" + std::to_string(r.from) + ":" + std::to_string(r.to) + ":5");
  return rules;
}

std::string missing() {
  if (std::string why = testsupport::faultyStorageUnavailable(kFuse); !why.empty()) return why;
  for (const char* tool : {"ddrescue", "ddrescuelog"}) {
    if (!testsupport::runCommand({"sh", "-c", std::string("command -v ") + tool}).ok) {
      return std::string(tool) + " is missing (Debian's gddrescue)";
    }
  }
  return {};
}

// "12 KiB", "524288 B", "1.5 MiB" in bytes, as ddrescuelog -B and the end text write them.
std::uint64_t bytesOf(const std::string& number, const std::string& unit) {
  double value = std::stod(number);
  if (unit == "KiB") value *= 1024;
  if (unit == "MiB") value *= 1024.0 * 1024;
  if (unit == "GiB") value *= 1024.0 * 1024 * 1024;
  return static_cast<std::uint64_t>(value);
}

struct Figures {
  std::uint64_t badBytes = 0;
  std::uint64_t badAreas = 0;
};

Figures fromDdrescuelog(const std::string& map) {
  const testsupport::CommandResult shown = testsupport::runCommand({"ddrescuelog", "-t", "-B", map});
  EXPECT_TRUE(shown.ok) << shown.output;
  std::smatch m;
  const std::regex line(R"(bad-sector:\s+([0-9.]+) (B|KiB|MiB|GiB),\s+in\s+([0-9]+) area)");
  EXPECT_TRUE(std::regex_search(shown.output, m, line)) << shown.output;
  if (m.empty()) return {};
  return {bytesOf(m[1], m[2]), std::stoull(m[3])};
}

Figures fromEndText(const std::string& said) {
  std::smatch m;
  const std::regex text(
      R"(The image is incomplete: ([0-9.]+) (bytes|KiB|MiB|GiB) in ([0-9]+) areas? could not be read)");
  EXPECT_TRUE(std::regex_search(said, m, text)) << said;
  if (m.empty()) return {};
  return {bytesOf(m[1], m[2]), std::stoull(m[3])};
}

std::vector<std::uint8_t> expectedImage(const std::vector<std::uint8_t>& source, const std::vector<Range>& bad) {
  std::vector<std::uint8_t> image = source;
  for (const Range& r : bad)
    std::fill(image.begin() + static_cast<std::ptrdiff_t>(r.from), image.begin() + static_cast<std::ptrdiff_t>(r.to),
              0);
  return image;
}

class RescueCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = missing(); !why.empty()) GTEST_SKIP() << why;
  }
  testsupport::TempDir folder{"sektoro-rescue"};
  std::string path(const std::string& name) const { return (folder.path() / name).string(); }
};

TEST_F(RescueCliTest, ARescuedImageHoldsAllButTheBadAreasAndDdrescuelogAgreesWithTheEndText) {
  FaultyStorage source(kFuse, readRules(kBad));
  source.makeFile("disk", kDiskBytes, 11);
  const std::string disk = source.attachLoop("disk");
  const std::string image = path("disk.dskraw");
  const testsupport::CliRun run = testsupport::runProcess({kCli, "--yes", "--quiet", "save", "--rescue", disk, image});
  EXPECT_EQ(run.code, 5) << run.output << run.error;
  EXPECT_EQ(run.error.find("completed successfully"), std::string::npos) << run.error;
  EXPECT_NE(run.error.find("Their places are in " + image + ".map."), std::string::npos) << run.error;

  const std::vector<std::uint8_t> original = testsupport::fileContents(source.stored("disk"));
  EXPECT_TRUE(testsupport::fileContents(image) == expectedImage(original, kBad));
  const Figures logged = fromDdrescuelog(image + ".map");
  const Figures said = fromEndText(run.error);
  EXPECT_EQ(logged.badBytes, kBadBytes);
  EXPECT_EQ(logged.badAreas, kBad.size());
  EXPECT_EQ(said.badBytes, logged.badBytes);
  EXPECT_EQ(said.badAreas, logged.badAreas);
  // The map is the user's alone, as the image is.
  struct stat info {};
  ASSERT_EQ(::stat((image + ".map").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600U);
}

TEST_F(RescueCliTest, SektoroCarriesOnAPartialDdrescueMapAndDdrescueCarriesOnSektorosReadingNothingFinished) {
  FaultyStorage failing(kFuse, readRules(kBad));
  failing.makeFile("disk", kDiskBytes, 12);
  const std::string disk = failing.attachLoop("disk");
  const std::vector<std::uint8_t> original = testsupport::fileContents(failing.stored("disk"));

  // ddrescue rescues the first half only; Sektoro carries on from its map.
  const std::string image = path("half.dskraw");
  ASSERT_TRUE(testsupport::runCommand(
                  {"ddrescue", "-d", "-q", "-s", std::to_string(kDiskBytes / 2), disk, image, image + ".map"})
                  .ok);
  // A mark where ddrescue's map says finished: a carried-on rescue never reads there again.
  std::vector<std::uint8_t> marked = testsupport::fileContents(image);
  ASSERT_EQ(marked.size(), kDiskBytes / 2);
  const std::vector<std::uint8_t> mark(4 * kKiB, 0xAB);
  std::copy(mark.begin(), mark.end(), marked.begin() + static_cast<std::ptrdiff_t>(kMiB));
  testsupport::writeFile(image, marked);
  const testsupport::CliRun run = testsupport::runProcess({kCli, "--yes", "--quiet", "save", "--rescue", disk, image});
  EXPECT_EQ(run.code, 5) << run.output << run.error;
  std::vector<std::uint8_t> resumed = testsupport::fileContents(image);
  ASSERT_EQ(resumed.size(), kDiskBytes);
  EXPECT_TRUE(std::equal(mark.begin(), mark.end(), resumed.begin() + static_cast<std::ptrdiff_t>(kMiB)));
  std::copy(original.begin() + static_cast<std::ptrdiff_t>(kMiB),
            original.begin() + static_cast<std::ptrdiff_t>(kMiB + mark.size()),
            resumed.begin() + static_cast<std::ptrdiff_t>(kMiB));
  testsupport::writeFile(image, resumed);
  EXPECT_TRUE(testsupport::fileContents(image) == expectedImage(original, kBad));
  EXPECT_EQ(fromDdrescuelog(image + ".map").badAreas, kBad.size());

  // The same disk, healed where it was bad and failing everywhere else: ddrescue, carrying on
  // Sektoro's map with one retry, must read only the bad areas, and ends with all of it.
  std::vector<std::string> elsewhere;
  std::uint64_t at = 0;
  for (const Range& r : kBad) {
    if (r.from > at) elsewhere.push_back("read:" + std::to_string(at) + ":" + std::to_string(r.from) + ":5");
    at = r.to;
  }
  if (at < kDiskBytes) elsewhere.push_back("read:" + std::to_string(at) + ":" + std::to_string(kDiskBytes) + ":5");
  FaultyStorage healed(kFuse, elsewhere);
  healed.makeFile("disk", kDiskBytes, 12);
  const std::string healedDisk = healed.attachLoop("disk");
  const testsupport::CommandResult carried =
      testsupport::runCommand({"ddrescue", "-d", "-q", "-r1", healedDisk, image, image + ".map"});
  EXPECT_TRUE(carried.ok) << carried.output;
  EXPECT_TRUE(testsupport::fileContents(image) == original);
  EXPECT_EQ(fromDdrescuelog(image + ".map").badAreas, 0U);
}

}  // namespace
