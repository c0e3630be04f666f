// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/naming/logic_names.h"

#include <cctype>
#include <charconv>

namespace linuxplatform {

namespace {

constexpr std::string_view kPrefix = "\\\\.\\";

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i]))) {
      return false;
    }
  }
  return true;
}

// A decimal number made of digits only, small enough for an int.
std::optional<int> number(std::string_view digits) {
  if (digits.empty() || digits.size() > 6) return std::nullopt;
  int value = 0;
  const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || ptr != digits.data() + digits.size() || digits.front() == '+' || digits.front() == '-') {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::optional<DeviceName> parseDeviceName(std::string_view name) {
  if (!name.starts_with(kPrefix)) return std::nullopt;
  name.remove_prefix(kPrefix.size());
  if (startsWithNoCase(name, "PhysicalDrive")) {
    const auto n = number(name.substr(13));
    if (!n) return std::nullopt;
    return DeviceName{DeviceName::Kind::PhysicalDrive, *n, 0};
  }
  if (startsWithNoCase(name, "CdRom")) {
    const auto n = number(name.substr(5));
    if (!n) return std::nullopt;
    return DeviceName{DeviceName::Kind::CdRom, *n, 0};
  }
  if (name.size() == 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])) != 0) {
    return DeviceName{DeviceName::Kind::Volume, 0,
                      static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])))};
  }
  return std::nullopt;
}

}  // namespace linuxplatform
