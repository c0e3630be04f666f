// SPDX-License-Identifier: GPL-3.0-or-later
// An entry of udev's database as udev might write it, or anything else.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/linux/inventory/udev_database.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Decoding never lengthens: a label and a type come from the entry's own bytes.
  if (const auto facts = linuxplatform::parseUdevFileSystem(text)) {
    FUZZ_CHECK(!facts->type.empty());
    FUZZ_CHECK(facts->type.size() <= text.size() && facts->label.size() <= text.size());
  }
  // Whatever the text holds as a label, a file system entry around it is found, its type intact.
  const std::string entry =
      "E:ID_FS_USAGE=filesystem\nE:ID_FS_TYPE=ext4\nE:ID_FS_LABEL_ENC=" + std::string(text.substr(0, text.find('\n'))) +
      "\n";
  const auto wrapped = linuxplatform::parseUdevFileSystem(entry);
  FUZZ_CHECK(wrapped && wrapped->type == "ext4");
  return 0;
}
