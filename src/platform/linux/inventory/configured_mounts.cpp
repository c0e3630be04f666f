// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/inventory/configured_mounts.h"

#include <filesystem>
#include <sstream>
#include <system_error>

#include "platform/linux/inventory/mountinfo.h"
#include "platform/linux/inventory/sysfs_attributes.h"
#include "platform/linux/inventory/sysfs_scan.h"

namespace linuxplatform {

namespace {

namespace fs = std::filesystem;

// Where systemd looks for units, its generators' output included.
constexpr const char* kUnitFolders[] = {
    "/etc/systemd/system",          "/run/systemd/system",         "/run/systemd/generator",
    "/run/systemd/generator.early", "/run/systemd/generator.late", "/usr/local/lib/systemd/system",
    "/usr/lib/systemd/system",      "/lib/systemd/system",
};

// A mount point as the mount table writes it: no trailing slash but for the root.
std::string normalized(std::string point) {
  while (point.size() > 1 && point.back() == '/') point.pop_back();
  return point;
}

}  // namespace

// Works field by field, looking only at the first two of each line: the source and the mount
// point.
std::vector<std::string> fstabMountPoints(std::string_view fstab) {
  std::vector<std::string> points;
  std::istringstream lines{std::string(fstab)};
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string source;
    std::string point;
    // Both fields must be present, so blank and one-word lines drop out here. Reading with >>
    // skips leading blanks, so source is not empty when front() is called and an indented # still
    // marks a comment.
    if (!(fields >> source >> point) || source.front() == '#') continue;
    if (point.front() != '/') continue;  // "none", "swap"
    // Unescaped only after the split, since an escaped space must not end the field:
    // /mnt/my\040disk/ is read as one field and kept as "/mnt/my disk".
    points.push_back(normalized(unescapeMountField(point)));
  }
  return points;
}

// The first Where= with an absolute path wins. Sections are not told apart, and a relative or
// empty value is passed over while the search goes on.
std::string mountUnitWhere(std::string_view unit) {
  std::istringstream lines{std::string(unit)};
  for (std::string line; std::getline(lines, line);) {
    const std::string_view text = trimAttribute(line);
    constexpr std::string_view kKey = "Where=";
    if (text.substr(0, kKey.size()) != kKey) continue;
    const std::string_view value = text.substr(kKey.size());
    if (!value.empty() && value.front() == '/') return normalized(std::string(value));
  }
  return {};
}

std::set<std::string> configuredMountPointsNow() {
  const std::vector<std::string> fromFstab = fstabMountPoints(readKernelFile("/etc/fstab"));
  // A set, because a mount in fstab may turn up again as a generated unit, and the same unit in
  // several folders.
  std::set<std::string> points(fromFstab.begin(), fromFstab.end());
  for (const char* folder : kUnitFolders) {
    std::error_code error;
    // With the error code given, a folder that does not exist yields an empty range instead of an
    // exception.
    for (const auto& entry : fs::directory_iterator(folder, error)) {
      if (entry.path().extension() != ".mount") continue;
      if (std::string where = mountUnitWhere(readKernelFile(entry.path().string())); !where.empty()) {
        points.insert(std::move(where));
      }
    }
  }
  return points;
}

}  // namespace linuxplatform
