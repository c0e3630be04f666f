// SPDX-License-Identifier: GPL-3.0-or-later
// The figures a page shows, parsed as numbers: StrToInt, StrToFloat and Trunc.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "platform/vcl/sysutils.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // Text that is no number raises the library's error and nothing else; any other exception
  // escapes and is a finding.
  try {
    const std::int32_t value = vcl::StrToInt(text);
    FUZZ_CHECK(vcl::StrToInt(std::to_string(value)) == value);
  } catch (const vcl::EConvertError&) {
  }
  try {
    const double value = vcl::StrToFloat(text);
    FUZZ_CHECK(std::isfinite(value));
    const std::int64_t truncated = vcl::Trunc(value);
    FUZZ_CHECK(std::fabs(static_cast<double>(truncated)) <= std::fabs(value) + 1.0);
  } catch (const vcl::EConvertError&) {
  }
  return 0;
}
