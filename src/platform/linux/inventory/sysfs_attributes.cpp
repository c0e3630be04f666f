// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/inventory/sysfs_attributes.h"

#include <charconv>

namespace linuxplatform {

namespace {

// The number must fill the whole text: an empty text, leading blanks, trailing characters or a
// value too large for T give nothing, not a partial result.
template <class T>
std::optional<T> parseWhole(std::string_view text) {
  T value{};
  if (text.empty()) return std::nullopt;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

// Shortens the view without copying, so the result is valid only as long as the caller's text.
// Leading blanks stay.
std::string_view trimAttribute(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

std::optional<DevNumber> parseDevNumber(std::string_view text) {
  // The newline has to go first, or the minor number of "8:17\n" would not parse as a whole
  // number.
  text = trimAttribute(text);
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto major = parseWhole<unsigned>(text.substr(0, colon));
  const auto minor = parseWhole<unsigned>(text.substr(colon + 1));
  if (!major || !minor) return std::nullopt;
  return DevNumber{*major, *minor};
}

std::optional<std::uint64_t> parseUnsignedAttribute(std::string_view text) {
  return parseWhole<std::uint64_t>(trimAttribute(text));
}

bool parseFlag(std::string_view text) { return trimAttribute(text) == "1"; }

}  // namespace linuxplatform
