// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/device_choice.h"

#include <algorithm>
#include <cctype>

#include "platform/device_names.h"

namespace cli {

namespace {

std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
  return text;
}

// "\\.\e:" and "e:\" are E:; names are compared in upper case.
std::string nameKey(std::string typed) {
  const std::string prefix = platform::kDevicePrefix;
  if (typed.rfind(prefix, 0) == 0) typed.erase(0, prefix.size());
  if (typed.size() == 3 && typed[1] == ':' && (typed[2] == '\\' || typed[2] == '/')) typed.pop_back();
  return upper(typed);
}

template <class Row>
const Row* findByName(const std::vector<Row>& rows, const std::string& typed, const DeviceNaming& naming) {
  for (const Row& row : rows) {
    if (row.text == typed) return &row;
  }
  const std::string key = nameKey(typed);
  for (const Row& row : rows) {
    if (upper(row.name) == key) return &row;
  }
  // A path reaches a row only through the platform's naming, which checks that it is the very
  // device the listing showed under that name.
  if (naming.nameOfPath) {
    if (const std::optional<std::string> name = naming.nameOfPath(typed)) {
      for (const Row& row : rows) {
        if (row.name == *name) return &row;
      }
    }
  }
  return nullptr;
}

}  // namespace

bool namesADevice(const std::string& path) {
  std::string p = path;
  std::replace(p.begin(), p.end(), '/', '\\');
  if (p.rfind("\\??\\", 0) == 0) return true;
  if (p.size() < 4 || p[0] != '\\' || p[1] != '\\' || p[3] != '\\') return false;
  if (p[2] == '.') return true;
  if (p[2] != '?') return false;
  // \\?\ in front of a drive's path or a share's is a long file name.
  const std::string rest = upper(p.substr(4));
  const bool drivePath =
      rest.size() >= 3 && std::isalpha(static_cast<unsigned char>(rest[0])) != 0 && rest[1] == ':' && rest[2] == '\\';
  return !drivePath && rest.rfind("UNC\\", 0) != 0;
}

const discovery::DiskRow* findDiskRow(const std::vector<discovery::DiskRow>& rows, const std::string& typed,
                                      const DeviceNaming& naming) {
  return findByName(rows, typed, naming);
}

const discovery::DiscRow* findDiscRow(const std::vector<discovery::DiscRow>& rows, const std::string& typed,
                                      const DeviceNaming& naming) {
  return findByName(rows, typed, naming);
}

const discovery::RecorderRow* findRecorderRow(const std::vector<discovery::RecorderRow>& rows,
                                              const std::string& typed) {
  for (const auto& row : rows) {
    if (row.text == typed || (!row.mountPath.empty() && row.mountPath == typed) || row.figures.uniqueid == typed) {
      return &row;
    }
  }
  return nullptr;
}

}  // namespace cli
