// /proc/self/mountinfo as the kernel might write it, or anything else.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/linux/mountinfo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  // An escape of four characters becomes one: unescaping never lengthens a field.
  FUZZ_CHECK(linuxplatform::unescapeMountField(text).size() <= text.size());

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
