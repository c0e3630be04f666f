// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/inventory/udev_database.h"

namespace linuxplatform {

namespace {

// The -1 for a non-hex character lets decoded() check both digits before it combines them.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// udev's ID_FS_LABEL_ENC: bytes outside plain characters written as \xNN.
std::string decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An escape needs four characters, so one cut short by the end of the text, or with a bad
    // digit, is copied as it stands. In "My\x20Disk" the backslash is at i = 2: 2 * 16 + 0 = 32
    // gives a space, and i += 3 with the loop's own step lands on "D".
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' && hexDigit(text[i + 2]) >= 0 &&
        hexDigit(text[i + 3]) >= 0) {
      out.push_back(static_cast<char>(hexDigit(text[i + 2]) * 16 + hexDigit(text[i + 3])));
      i += 3;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace

std::optional<FileSystemFacts> parseUdevFileSystem(std::string_view entry) {
  std::string_view usage;
  std::string_view type;
  std::string_view label;
  std::string_view encodedLabel;
  bool encoded = false;
  while (!entry.empty()) {
    const std::size_t end = entry.find('\n');
    const std::string_view line = entry.substr(0, end);
    // A last line without a newline must empty the entry here: npos + 1 wraps to 0, which would
    // hand back the same text and loop forever.
    entry = end == std::string_view::npos ? std::string_view() : entry.substr(end + 1);
    if (!line.starts_with("E:")) continue;
    const std::string_view property = line.substr(2);
    const std::size_t equals = property.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = property.substr(0, equals);
    const std::string_view value = property.substr(equals + 1);
    if (key == "ID_FS_USAGE") usage = value;
    if (key == "ID_FS_TYPE") type = value;
    if (key == "ID_FS_LABEL") label = value;
    // The flag, not the text, records that this property was seen, so an encoded label wins over
    // ID_FS_LABEL in either order, even when empty.
    if (key == "ID_FS_LABEL_ENC") {
      encodedLabel = value;
      encoded = true;
    }
  }
  if (usage != "filesystem" || type.empty()) return std::nullopt;
  return FileSystemFacts{std::string(type), encoded ? decoded(encodedLabel) : std::string(label)};
}

}  // namespace linuxplatform
