// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/printable.h"

namespace cli {

namespace {

// Gives two hex digits, high half first, so 0x1b becomes the four characters \x1b. The byte is
// unsigned, which keeps both table indexes within 0 to 15.
void appendEscaped(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0xf];
}

std::string escaped(std::string_view text, bool keepLineBreaks) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // Tested before the control range below, which includes the line break and would escape it.
    if (byte == '\n' && keepLineBreaks) {
      out += '\n';
    } else if (byte < 0x20 || byte == 0x7f) {
      appendEscaped(out, byte);
    } else if (byte == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
      // U+0080 to U+009F in UTF-8: the C1 controls (CSI among them), which terminals obey too.
      appendEscaped(out, byte);
      // Steps over the second byte as well, so c2 9b becomes \xc2\x9b. Left to the next round, 9b
      // would go out raw.
      appendEscaped(out, static_cast<unsigned char>(text[++i]));
    } else {
      // Other bytes from 0x80 up pass unchanged, which keeps ordinary UTF-8 text readable.
      out += text[i];
    }
  }
  return out;
}

}  // namespace

std::string printable(std::string_view text) { return escaped(text, false); }

std::string printableLines(std::string_view text) { return escaped(text, true); }

}  // namespace cli
