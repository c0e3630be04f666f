// SPDX-License-Identifier: GPL-3.0-or-later
// The text of a sysfs attribute ("8:17\n", "123\n", "1\n"), or anything else.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/linux/inventory/sysfs_attributes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace linuxplatform;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const std::string_view trimmed = trimAttribute(text);
  FUZZ_CHECK(text.starts_with(trimmed));
  FUZZ_CHECK(trimmed.empty() || (trimmed.back() != '\n' && trimmed.back() != ' '));

  if (parseFlag(text)) FUZZ_CHECK(trimmed == "1");

  // A value read back from its own decimal text is the same value.
  if (const auto value = parseUnsignedAttribute(text)) {
    FUZZ_CHECK(parseUnsignedAttribute(std::to_string(*value) + "\n") == value);
  }
  if (const auto dev = parseDevNumber(text)) {
    const auto again = parseDevNumber(std::to_string(dev->major) + ":" + std::to_string(dev->minor) + "\n");
    FUZZ_CHECK(again && again->major == dev->major && again->minor == dev->minor);
  }
  return 0;
}
