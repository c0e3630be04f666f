// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Compressed images as users get them: made by the real tools (zstd, xz, gzip, bzip2, zip) from
// the test's bytes, in a folder of the test's own.
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// One way of compressing an image, as a shell command from the file `in` to the file `out` of the
// current folder, and what the result records.
struct Compression {
  const char* name;     // for the test's trace
  const char* format;   // the name the decoder goes by ("zstd", "xz", "gzip", "bzip2", "zip")
  const char* command;  // from in to out
  bool sizeKnown;       // the file records the size it decodes to
};

// Every format, with and without a recorded size where the format offers both.
inline const std::vector<Compression>& compressions() {
  static const std::vector<Compression> all = {
      {"zstd", "zstd", "zstd -q -3 in -o out", true},
      {"zstd without its size", "zstd", "zstd -q -3 -c < in > out", false},
      {"zstd of two frames", "zstd", "head -c 100000 in | zstd -q -c > out && tail -c +100001 in | zstd -q -c >> out",
       false},
      {"xz", "xz", "xz -q -c in > out", true},
      {"gzip", "gzip", "gzip -q -c in > out", false},
      {"bzip2", "bzip2", "bzip2 -q -c in > out", false},
      {"zip", "zip", "zip -q -X out.zip in && mv out.zip out", true},
  };
  return all;
}

// data compressed by the command (see Compression); fails the test's expectations when the tool
// fails, and returns nothing then.
std::vector<std::uint8_t> compressedWith(const char* command, const std::vector<std::uint8_t>& data);

// Runs a shell command on data given as its standard input (in a temporary file) and returns its
// standard output: `zstd -dc` to decode what a save wrote, `sha256sum` to check a digest.
std::vector<std::uint8_t> filtered(const char* command, const std::vector<std::uint8_t>& data);

}  // namespace testsupport
