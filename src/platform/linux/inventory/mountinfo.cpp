// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/inventory/mountinfo.h"

#include <charconv>

namespace linuxplatform {

namespace {

// The fields are views into line and live only as long as its text. Runs of spaces count as one
// separator, so no field is empty.
std::vector<std::string_view> splitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t pos = 0;
  while (pos < line.size()) {
    while (pos < line.size() && line[pos] == ' ') ++pos;
    if (pos >= line.size()) break;
    const std::size_t end = line.find(' ', pos);
    const std::size_t stop = end == std::string_view::npos ? line.size() : end;
    fields.push_back(line.substr(pos, stop - pos));
    pos = stop;
  }
  return fields;
}

bool isOctal(char c) { return c >= '0' && c <= '7'; }

bool parseUnsigned(std::string_view text, unsigned& out) {
  if (text.empty()) return false;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // from_chars stops at the first character that is no digit, so the end is checked too: "17x"
  // fails, as does a number too large for unsigned.
  return ec == std::errc() && ptr == text.data() + text.size();
}

}  // namespace

std::string unescapeMountField(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    // All three digits must lie within the field; a backslash with fewer octal digits after it is
    // copied as it stands.
    const bool escape = field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) && isOctal(field[i + 2]) &&
                        isOctal(field[i + 3]);
    if (escape) {
      // For \040 this is 0 * 64 + 4 * 8 + 0 = 32, a space.
      const int value = (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
      out.push_back(static_cast<char>(value));
      // With the loop's own step this passes all four characters, so output is not decoded twice:
      // \134040 gives the text \040.
      i += 3;
    } else {
      out.push_back(field[i]);
    }
  }
  return out;
}

std::vector<MountEntry> parseMountinfo(std::string_view text) {
  std::vector<MountEntry> entries;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;

    // id parent major:minor root mountpoint options [optional fields...] - fstype source superoptions
    const auto fields = splitFields(line);
    if (fields.size() < 7) continue;
    // The search starts after the six fixed fields, so a "-" among them is not taken for the
    // separator. In "36 35 8:17 / /mnt rw shared:1 - ext4 /dev/sdb1 rw" it stops at 7, with the
    // type at 8 and the source at 9.
    std::size_t separator = 6;
    while (separator < fields.size() && fields[separator] != "-") ++separator;
    // Type and source must both follow the separator; the super options may be absent.
    if (separator + 2 >= fields.size()) continue;
    const std::string_view dev = fields[2];
    const std::size_t colon = dev.find(':');
    if (colon == std::string_view::npos) continue;
    MountEntry entry;
    if (!parseUnsigned(dev.substr(0, colon), entry.major) || !parseUnsigned(dev.substr(colon + 1), entry.minor))
      continue;
    entry.root = unescapeMountField(fields[3]);
    entry.mountPoint = unescapeMountField(fields[4]);
    entry.fsType = unescapeMountField(fields[separator + 1]);
    entry.source = unescapeMountField(fields[separator + 2]);
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace linuxplatform
