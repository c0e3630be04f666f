// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/codec/sample_images.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

#include "support/pattern_bytes.h"
#include "support/temp_dir.h"

namespace codectest {

namespace {

// Builds one fixed set of sample bytes, writes it and its two parts to a temporary folder, and
// runs shell commands there to turn them into images. The folder and data live in a single static
// Samples, made by the first call that needs it, so the input files exist before a command runs.
// Each image passes through the same file `out`, so makeImage() calls must not overlap.
constexpr std::size_t kMiB = std::size_t{1} << 20U;

Bytes makeData() {
  Bytes data;
  const std::string text = "Sektoro copies storage media sector by sector. 0123456789 ";
  while (data.size() < kMiB) data.insert(data.end(), text.begin(), text.end());
  // The 58-byte text overshoots 1 MiB by less than its own length, so this pads with zeros and
  // cuts nothing.
  data.resize(kMiB + 123);
  data.resize(data.size() + kMiB / 2, 0);  // zeros
  const Bytes noise = testsupport::patternBytes(7, kMiB + 4321);
  data.insert(data.end(), noise.begin(), noise.end());
  // Makes 128 runs of 4096 equal bytes; the value wraps at 256, so run 7 holds 259 - 256 = 3.
  for (std::size_t i = 0; i < kMiB / 2; ++i) data.push_back(static_cast<std::uint8_t>((i / 4096) * 37));
  return data;
}

// Members initialise in declaration order: `data` must stay above the parts cut from it.
struct Samples {
  testsupport::TempDir folder{"sektoro-codec"};
  Bytes data = makeData();
  Bytes part1{data.begin(), data.begin() + static_cast<std::ptrdiff_t>(data.size() / 3)};
  Bytes part2{data.begin() + static_cast<std::ptrdiff_t>(data.size() / 3), data.end()};
  Samples() {
    writeFileBytes(folder.file("data"), data);
    writeFileBytes(folder.file("part1"), part1);
    writeFileBytes(folder.file("part2"), part2);
  }
};

// Made on first use, removed when the test program ends.
Samples& samples() {
  static Samples made;
  return made;
}

}  // namespace

const Bytes& sampleData() { return samples().data; }
const Bytes& samplePart1() { return samples().part1; }
const Bytes& samplePart2() { return samples().part2; }

std::string samplePath(const std::string& name) { return samples().folder.file(name); }

Bytes makeImage(const std::string& command) {
  const std::string folder = samples().folder.path().string();
  // Without this, a command that succeeds but writes no `out` would return the previous image.
  std::filesystem::remove(folder + "/out");
  const std::string line = "cd '" + folder + "' && (" + command + ") >/dev/null 2>&1";
  const int status = std::system(line.c_str());
  EXPECT_EQ(status, 0) << command;
  if (status != 0) return {};
  return readFileBytes(folder + "/out");
}

bool haveTool(const std::string& tool) {
  const std::string line = "command -v " + tool + " >/dev/null 2>&1";
  return std::system(line.c_str()) == 0;
}

Bytes readFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFileBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace codectest
