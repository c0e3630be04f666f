// SPDX-License-Identifier: GPL-3.0-or-later
// /proc/self/mountinfo as the kernel might write it, or anything else.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/linux/inventory/mountinfo.h"

namespace {

// What the kernel writes for a path: space, tab, newline and backslash as three octal digits.
std::string escapedAsTheKernelDoes(std::string_view path) {
  std::string out;
  for (const char c : path) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\\') {
      const auto byte = static_cast<unsigned char>(c);
      out += '\\';
      out += static_cast<char>('0' + (byte >> 6));
      out += static_cast<char>('0' + ((byte >> 3) & 7));
      out += static_cast<char>('0' + (byte & 7));
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  // An escape of four characters becomes one: unescaping never lengthens a field.
  FUZZ_CHECK(linuxplatform::unescapeMountField(text).size() <= text.size());

  // Any path the kernel lists (never an empty one) comes back as it was, as mount point and as
  // source alike.
  const std::string field = escapedAsTheKernelDoes(text);
  FUZZ_CHECK(linuxplatform::unescapeMountField(field) == text);
  const auto line = linuxplatform::parseMountinfo("36 35 8:17 / " + field + " rw shared:1 - ext4 " + field + " rw\n");
  if (!text.empty()) {
    FUZZ_CHECK(line.size() == 1 && line[0].mountPoint == text && line[0].source == text && line[0].minor == 17);
  }

  std::size_t lines = 0;
  for (const char c : text) lines += c == '\n' ? 1 : 0;
  const auto entries = linuxplatform::parseMountinfo(text);
  FUZZ_CHECK(entries.size() <= lines + 1);
  for (const auto& entry : entries) {
    FUZZ_CHECK(entry.mountPoint.size() <= text.size());
    FUZZ_CHECK(entry.source.size() <= text.size());
  }
  return 0;
}
