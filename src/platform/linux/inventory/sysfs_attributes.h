// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Parsing of sysfs attribute texts (one value and a newline).
#include <cstdint>
#include <optional>
#include <string_view>

namespace linuxplatform {

struct DevNumber {
  unsigned major = 0;
  unsigned minor = 0;
};

// "8:17\n"
std::optional<DevNumber> parseDevNumber(std::string_view text);
// "123\n"
std::optional<std::uint64_t> parseUnsignedAttribute(std::string_view text);
// "1\n" is set; "0\n", anything else and nothing are clear.
bool parseFlag(std::string_view text);
// The text without trailing newlines and blanks.
std::string_view trimAttribute(std::string_view text);

}  // namespace linuxplatform
