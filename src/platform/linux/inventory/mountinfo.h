// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Parsing of /proc/self/mountinfo: which device is mounted where.
#include <string>
#include <string_view>
#include <vector>

namespace linuxplatform {

struct MountEntry {
  unsigned major = 0;
  unsigned minor = 0;
  std::string root;        // the directory of the file system that is mounted
  std::string mountPoint;  // where it is mounted, unescaped
  std::string fsType;
  std::string source;  // e.g. /dev/sdb1, unescaped
};

// The kernel writes space, tab, newline and backslash in paths as \040, \011, \012 and \134.
std::string unescapeMountField(std::string_view field);

// One entry per well-formed line, in the file's order (which is mount order). Malformed lines
// are skipped.
std::vector<MountEntry> parseMountinfo(std::string_view text);

}  // namespace linuxplatform
