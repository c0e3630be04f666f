// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/vcl/sysutils.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace vcl {

namespace {

// Converts text strictly to integers and doubles, and truncates doubles to 64-bit integers.
// StrToInt parses through StrToInt64 and then checks the narrower range. The parsers skip leading
// spaces and tabs only, so a trailing blank raises EConvertError quoting the whole input, while
// Trunc never throws.
bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::int32_t StrToInt(const std::string& text) {
  const std::int64_t value = StrToInt64(text);
  // "2147483648" parses in 64 bits and is refused here, one above the largest 32-bit value.
  if (value > std::numeric_limits<std::int32_t>::max() || value < std::numeric_limits<std::int32_t>::min()) {
    throw EConvertError("'" + text + "' is not a valid integer value.");
  }
  return static_cast<std::int32_t>(value);
}

std::int64_t StrToInt64(const std::string& text) {
  const auto fail = [&text]() { return EConvertError("'" + text + "' is not a valid integer value."); };
  std::size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Empty text, blanks alone and a lone sign all end here.
  if (i == text.size()) throw fail();
  // Accumulated as a magnitude in 64 unsigned bits: the most negative value has no positive twin.
  const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
  std::uint64_t value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') throw fail();
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, so value cannot wrap. With limit 9223372036854775807 and value
    // 922337203685477580, digit 7 passes but 8 fails, since (limit - 8) / 10 is
    // 922337203685477579.
    if (value > (limit - digit) / 10) throw fail();
    value = value * 10 + digit;
  }
  if (!negative) return static_cast<std::int64_t>(value);
  return value == limit ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(value);
}

double StrToFloat(const std::string& text) {
  const auto fail = [&text]() { return EConvertError("'" + text + "' is not a valid floating point value."); };
  std::size_t start = 0;
  while (start < text.size() && isBlank(text[start])) ++start;
  if (start == text.size()) throw fail();
  // Only plain decimal notation: strtod would also take hex, "inf" and "nan".
  for (std::size_t i = start; i < text.size(); ++i) {
    const char c = text[i];
    const bool allowed = (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E';
    if (!allowed) throw fail();
  }
  // strtod leaves errno alone on success, so an older ERANGE would be taken for a failure.
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(text.c_str() + start, &end);
  // Text such as "1.2.3" or "1e" passes the character check but stops strtod early.
  if (end != text.c_str() + text.size() || errno == ERANGE) throw fail();
  return value;
}

std::int64_t Trunc(double value) {
  // The literal rounds to 2^63 as a double, so the comparisons keep values the cast cannot
  // represent away from it.
  constexpr double kMax = 9223372036854775807.0;
  if (std::isnan(value)) return 0;
  if (value >= kMax) return std::numeric_limits<std::int64_t>::max();
  if (value <= -kMax) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(value);
}

}  // namespace vcl
