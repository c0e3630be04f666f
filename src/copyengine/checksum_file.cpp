// SPDX-License-Identifier: GPL-3.0-or-later
#include "copyengine/checksum_file.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace copyengine {

namespace {

// Returns -1 for a character that is no hex digit, a value no digit can have, so parseChecksumFile
// can test both halves of a pair. Upper and lower case are both read.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The name part of a line that began with a backslash: sha256sum escapes "\" and newlines there.
std::string unescaped(const std::string& name) {
  std::string out;
  // The index steps past the escaped character too, so two backslashes followed by "n" give one
  // backslash and an "n", not a line break. A lone backslash at the very end is kept.
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '\\' && i + 1 < name.size()) {
      ++i;
      out.push_back(name[i] == 'n' ? '\n' : name[i]);
    } else {
      out.push_back(name[i]);
    }
  }
  return out;
}

}  // namespace

std::string fileNameOf(const std::string& path) {
  // A path without a separator comes back whole; one that ends in a separator gives an empty name.
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string checksumLine(const platform::Sha256Digest& digest, const std::string& name) {
  // One such character marks the whole line: the name a\b gives a line that starts with a
  // backslash before the digest and ends in a\\b.
  const bool escape = name.find_first_of("\\\n") != std::string::npos;
  std::string line = escape ? "\\" : "";
  line += platform::hexDigest(digest) + "  ";
  for (const char c : name) {
    if (escape && c == '\\') {
      line += "\\\\";
    } else if (escape && c == '\n') {
      line += "\\n";
    } else {
      line.push_back(c);
    }
  }
  return line + "\n";
}

std::optional<platform::Sha256Digest> parseChecksumFile(const std::string& text, const std::string& name) {
  std::vector<std::pair<platform::Sha256Digest, std::string>> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    // Without this, a name from a file with CRLF line ends would keep the CR and match nothing.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const bool escaped = !line.empty() && line.front() == '\\';
    // The mark has to go before the fixed columns are looked at, as it shifts the digest by one.
    if (escaped) line.erase(0, 1);
    // 64 hex digits, a blank, then " " (text) or "*" (binary) before the name.
    if (line.size() < 66 || line[64] != ' ' || (line[65] != ' ' && line[65] != '*')) continue;
    platform::Sha256Digest digest{};
    bool hex = true;
    for (std::size_t i = 0; i < digest.size() && hex; ++i) {
      const int high = hexValue(line[2 * i]);
      const int low = hexValue(line[2 * i + 1]);
      hex = high >= 0 && low >= 0;
      // The pair "a7" gives 10 * 16 + 7 = 167. A bad pair stores a meaningless byte, but the loop
      // then ends and the line is dropped.
      digest[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    if (!hex) continue;
    const std::string named = line.substr(66);
    lines.emplace_back(digest, escaped ? unescaped(named) : named);
  }
  // The whole name must be equal, so "dir/a.img" does not match "a.img"; of two lines with the
  // same name the first counts.
  for (const auto& [digest, named] : lines) {
    if (named == name) return digest;
  }
  // A file of one line belongs to the image beside it, even after both were renamed.
  if (lines.size() == 1) return lines.front().first;
  return std::nullopt;
}

}  // namespace copyengine
