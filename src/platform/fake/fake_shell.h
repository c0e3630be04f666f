// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Volumes by letter (label, free bytes, drive type), and the links opened.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/shell.h"

namespace fake {

struct FakeVolume {
  std::optional<std::string> label;        // none: the label query fails
  std::optional<std::uint64_t> freeBytes;  // none: the free-space query fails
  int driveType = platform::kDriveFixed;
  std::uint64_t largestFile = UINT64_MAX;  // FAT32: 0xFFFFFFFF
};

class FakeShell : public platform::Shell {
 public:
  std::map<char, FakeVolume> letters;  // by upper-case letter
  int looks = 0;                       // how often volumes() was asked
  std::vector<std::string> openedLinks;

  std::vector<platform::VolumeRow> volumes() override;
  platform::Result<std::uint64_t> freeBytes(const std::string& path) override;
  // As Windows: the first character of the path and ":\".
  std::string volumeRootOf(const std::string& path) override;
  std::uint64_t largestFile(const std::string& root) override;
  void openLink(const std::string& address) override { openedLinks.push_back(address); }
};

}  // namespace fake
