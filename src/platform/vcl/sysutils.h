// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The parsing and formatting that the logic takes from the component library.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace vcl {

// The error the library raises for text that is no number; its text is shown as it stands.
class EConvertError : public std::runtime_error {
 public:
  explicit EConvertError(const std::string& text) : std::runtime_error(text) {}
};

// Decimal text to a signed 32-bit integer: optional blanks before, optional sign, digits, and
// nothing after. Anything else, or a value outside 32 bits, raises
// "'<text>' is not a valid integer value.".
std::int32_t StrToInt(const std::string& text);
// The same for a signed 64-bit integer, with the same error text.
std::int64_t StrToInt64(const std::string& text);
// Decimal text to a floating-point number; raises "'<text>' is not a valid floating point value.".
double StrToFloat(const std::string& text);
// A floating-point number truncated toward zero to 64 bits (saturating at the ends).
std::int64_t Trunc(double value);

}  // namespace vcl
