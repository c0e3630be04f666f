// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/vcl/sysutils.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

// Pins down which texts the string-to-number conversions accept, with the limits of each integer
// width tried from both sides. Refused text has to raise EConvertError, and for the integer
// conversions the message must quote the input unchanged.
TEST(StrToInt, ParsesSigned32BitDecimals) {
  const struct {
    const char* text;
    std::int32_t value;
  } cases[] = {{"0", 0},
               {"512", 512},
               {"-7", -7},
               {"+12", 12},
               {"2147483647", 2147483647},
               {"-2147483648", std::numeric_limits<std::int32_t>::min()},
               {"  42", 42}};
  for (const auto& c : cases) EXPECT_EQ(vcl::StrToInt(c.text), c.value) << c.text;
}

TEST(StrToInt, RefusesWhatIsNoSigned32BitInteger) {
  // 2147483648 and -2147483649 each lie one past the 32-bit range. Trailing space is refused, as
  // in "1 ", though leading spaces are accepted above.
  for (const char* text : {"2147483648", "976773168000", "", "-", "12a", "0x10", "1 ", "1.5", "-2147483649"}) {
    try {
      vcl::StrToInt(text);
      // Reached only when nothing was thrown; it records the failure and lets the loop try the
      // remaining texts.
      ADD_FAILURE() << "accepted " << text;
    } catch (const vcl::EConvertError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("'") + text + "' is not a valid integer value.");
    }
  }
}

TEST(StrToInt64, ParsesEverySigned64BitDecimalAndRefusesTheRest) {
  const struct {
    const char* text;
    std::int64_t value;
  } cases[] = {{"2147483648", 2147483648},
               {"4294967303", 4294967303},
               {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
               {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
               {" -12", -12}};
  for (const auto& c : cases) EXPECT_EQ(vcl::StrToInt64(c.text), c.value) << c.text;
  for (const char* text : {"9223372036854775808", "-9223372036854775809", "99999999999999999999", "", "+", "1e3"}) {
    try {
      vcl::StrToInt64(text);
      ADD_FAILURE() << "accepted " << text;
    } catch (const vcl::EConvertError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("'") + text + "' is not a valid integer value.");
    }
  }
}

TEST(StrToFloat, ParsesByteSizesAndTruncates) {
  // Too large for 32 bits, yet far below 2^53, so a double holds it exactly and Trunc gives back
  // the same integer.
  EXPECT_EQ(vcl::Trunc(vcl::StrToFloat("4700372992")), 4700372992);
  EXPECT_EQ(vcl::Trunc(vcl::StrToFloat("000000000000000")), 0);
  EXPECT_EQ(vcl::Trunc(vcl::StrToFloat("1000204886016")), 1000204886016);
  EXPECT_THROW(vcl::StrToFloat("12 GB"), vcl::EConvertError);
  // C's strtod would read "inf" as infinity; here it has to be refused.
  EXPECT_THROW(vcl::StrToFloat("inf"), vcl::EConvertError);
}

}  // namespace
