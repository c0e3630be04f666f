// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/compressed_bytes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "support/temp_dir.h"

namespace testsupport {

namespace {

void writeBytes(const std::string& path, const std::vector<std::uint8_t>& data) {
  // The stream closes on return, so the bytes are in the file before a command reads them.
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

std::vector<std::uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs command in folder; true when it exited with 0.
bool runIn(const TempDir& folder, const std::string& command) {
  // The braces make the redirect cover the whole command, even one joined with && or a pipe. When
  // cd fails, the command does not run in some other folder.
  const std::string line = "cd '" + folder.path().string() + "' && { " + command + "; } 2>/dev/null";
  const int status = std::system(line.c_str());  // NOLINT(cert-env33-c): the test's own command
  return status == 0;
}

}  // namespace

std::vector<std::uint8_t> compressedWith(const char* command, const std::vector<std::uint8_t>& data) {
  const TempDir folder("sektoro-compress");
  writeBytes(folder.file("in"), data);
  EXPECT_TRUE(runIn(folder, command)) << command;
  // Read before the folder's destructor runs. The expectation above does not stop the function, so
  // a missing out gives an empty vector.
  return readBytes(folder.file("out"));
}

std::vector<std::uint8_t> filtered(const char* command, const std::vector<std::uint8_t>& data) {
  const TempDir folder("sektoro-filter");
  writeBytes(folder.file("in"), data);
  // The redirects are appended as text and would bind to the last command of a pipeline only, so
  // command has to be a single program with its arguments.
  EXPECT_TRUE(runIn(folder, std::string(command) + " < in > out")) << command;
  return readBytes(folder.file("out"));
}

}  // namespace testsupport
