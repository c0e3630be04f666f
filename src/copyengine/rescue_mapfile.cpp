// SPDX-License-Identifier: GPL-3.0-or-later
#include "copyengine/rescue_mapfile.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace copyengine {

namespace {

// ddrescue counts in signed 64 bits: nothing larger is a position or a size.
constexpr std::uint64_t kLargest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

// A non-negative integer as C++ spells it; decimalOnly for the pass.
std::optional<std::uint64_t> integerOf(std::string_view word, bool decimalOnly) {
  unsigned base = 10;
  if (!decimalOnly && word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
    base = 16;
    word.remove_prefix(2);
  } else if (!decimalOnly && word.size() > 1 && word[0] == '0') {
    base = 8;
    word.remove_prefix(1);
  }
  if (word.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : word) {
    const auto digit = static_cast<unsigned>(digitValue(c));
    if (digit >= base) return std::nullopt;
    if (value > (kLargest - digit) / base) return std::nullopt;
    value = value * base + digit;
  }
  return value;
}

// The words of a line without its comment.
std::vector<std::string_view> wordsOf(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) ++at;
    if (at >= line.size() || line[at] == '#') break;
    const std::size_t start = at;
    while (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r') ++at;
    words.push_back(line.substr(start, at - start));
  }
  return words;
}

std::optional<AreaStatus> areaStatusOf(std::string_view word) {
  if (word.size() != 1) return std::nullopt;
  switch (word[0]) {
    case '?':
      return AreaStatus::NonTried;
    case '*':
      return AreaStatus::NonTrimmed;
    case '/':
      return AreaStatus::NonScraped;
    case '-':
      return AreaStatus::BadSector;
    case '+':
      return AreaStatus::Finished;
    default:
      return std::nullopt;
  }
}

std::optional<RescuePhase> phaseOf(std::string_view word) {
  if (word.size() != 1) return std::nullopt;
  if (word[0] == 'F' || word[0] == 'G') return RescuePhase::Copying;
  const std::optional<AreaStatus> status = areaStatusOf(word);
  if (!status) return std::nullopt;
  return static_cast<RescuePhase>(static_cast<char>(*status));
}

ParsedMapfile refused(std::size_t lineNumber, const std::string& why) {
  return {std::nullopt, "Line " + std::to_string(lineNumber) + " of the map: " + why};
}

std::string hex(std::uint64_t value) {
  std::array<char, 24> text{};
  std::snprintf(text.data(), text.size(), "0x%08llX", static_cast<unsigned long long>(value));
  return text.data();
}

}  // namespace

ParsedMapfile parseMapfile(std::string_view text) {
  RescueMap map;
  bool statusSeen = false;
  bool areaSeen = false;
  std::uint64_t expected = 0;  // where the next area must begin
  std::size_t lineNumber = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    const std::vector<std::string_view> words = wordsOf(line);
    if (words.empty()) continue;
    if (!statusSeen) {
      // Mapfiles of ddrescue before 1.20 have no pass: it is the first.
      if (words.size() != 2 && words.size() != 3) {
        return refused(lineNumber, "the status line must be a position, a status and a pass.");
      }
      const std::optional<std::uint64_t> pos = integerOf(words[0], false);
      const std::optional<RescuePhase> phase = phaseOf(words[1]);
      const std::optional<std::uint64_t> pass = words.size() == 3 ? integerOf(words[2], true) : 1;
      if (!pos) return refused(lineNumber, "the current position is not a number.");
      if (!phase) return refused(lineNumber, "the status is none of ? * / - F G +.");
      if (!pass || *pass < 1 || *pass > 1000) return refused(lineNumber, "the pass is not a number from 1.");
      const bool phaseWasOther = words[1] == "F" || words[1] == "G";
      map.currentPos = phaseWasOther ? 0 : *pos;
      map.phase = *phase;
      map.pass = phaseWasOther ? 1 : static_cast<int>(*pass);
      statusSeen = true;
      continue;
    }
    if (words.size() != 3) return refused(lineNumber, "an area must be a position, a size and a status.");
    const std::optional<std::uint64_t> pos = integerOf(words[0], false);
    const std::optional<std::uint64_t> size = integerOf(words[1], false);
    const std::optional<AreaStatus> status = areaStatusOf(words[2]);
    if (!pos || !size) return refused(lineNumber, "the position or the size is not a number.");
    if (!status) return refused(lineNumber, "the status is none of ? * / - +.");
    if (*size > kLargest - *pos) return refused(lineNumber, "the area reaches past the largest position.");
    if (!areaSeen) {
      // What lies before the first area was never tried.
      map.append(*pos, AreaStatus::NonTried);
      expected = *pos;
      areaSeen = true;
    }
    if (*pos != expected) {
      return refused(lineNumber, *pos < expected ? "this area overlaps the one before it."
                                                 : "this area does not begin where the one before it ends.");
    }
    map.append(*size, *status);
    expected = *pos + *size;
  }
  if (!statusSeen) return {std::nullopt, "The map has no status line: it is no mapfile."};
  return {std::move(map), {}};
}

std::string mapfileText(const RescueMap& map, std::string_view heading) {
  std::string text;
  std::size_t at = 0;
  while (at < heading.size()) {
    std::size_t end = heading.find('\n', at);
    if (end == std::string_view::npos) end = heading.size();
    text += "# ";
    text += heading.substr(at, end - at);
    text += "\n";
    at = end + 1;
  }
  text += "# current_pos  current_status  current_pass\n";
  text += hex(map.currentPos) + "     " + static_cast<char>(map.phase) + "               " + std::to_string(map.pass) +
          "\n";
  text += "#      pos        size  status\n";
  for (const RescueArea& area : map.areas()) {
    text += hex(area.pos) + "  " + hex(area.size) + "  " + static_cast<char>(area.status) + "\n";
  }
  return text;
}

}  // namespace copyengine
