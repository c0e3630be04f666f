// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/fake/fake_shell.h"

#include <cctype>

namespace fake {

namespace {

// Answers questions about drives from a table of volumes keyed by letter. A path is matched by its
// first character alone, so the rest of it is never checked. A label or free space the test left
// unset is reported as a failure with this code, not as an empty or zero value.
constexpr platform::ErrorCode kNotReady = 21;

}  // namespace

std::vector<platform::VolumeRow> FakeShell::volumes() {
  ++looks;
  std::vector<platform::VolumeRow> rows;
  for (const auto& [letter, volume] : letters) {
    platform::VolumeRow row;
    row.letter = letter;
    row.driveType = volume.driveType;
    row.label = volume.label ? platform::Result<std::string>::success(*volume.label)
                             : platform::Result<std::string>::failure(kNotReady);
    row.freeBytes = volume.freeBytes ? platform::Result<std::uint64_t>::success(*volume.freeBytes)
                                     : platform::Result<std::uint64_t>::failure(kNotReady);
    rows.push_back(row);
  }
  return rows;
}

platform::Result<std::uint64_t> FakeShell::freeBytes(const std::string& path) {
  if (path.empty()) return platform::Result<std::uint64_t>::failure(kNotReady);
  // Upper-cased for the lookup, so "c:\x" finds the entry 'C'. The cast is needed because toupper
  // is undefined for negative char values.
  const auto it = letters.find(static_cast<char>(std::toupper(static_cast<unsigned char>(path[0]))));
  if (it == letters.end() || !it->second.freeBytes) return platform::Result<std::uint64_t>::failure(kNotReady);
  return platform::Result<std::uint64_t>::success(*it->second.freeBytes);
}

std::string FakeShell::volumeRootOf(const std::string& path) {
  return path.empty() ? std::string(":\\") : path.substr(0, 1) + ":\\";
}

std::uint64_t FakeShell::largestFile(const std::string& root) {
  const auto it =
      root.empty() ? letters.end() : letters.find(static_cast<char>(std::toupper(static_cast<unsigned char>(root[0]))));
  // A root with no entry gets the largest value there is, so no file size exceeds its limit.
  return it == letters.end() ? UINT64_MAX : it->second.largestFile;
}

}  // namespace fake
