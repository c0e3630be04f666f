// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The state of a rescue: which bytes of the source were read, which failed and how far they were
// worked on, where the rescue stands and in which pass. GNU ddrescue keeps the same state in its
// mapfile (see rescue_mapfile.h), so either program can carry on what the other began.
//
// Invariants, held by every member: the areas cover [0, size()) in order, each one non-empty,
// each one beginning where the one before ends, and no two neighbours have the same status.
#include <cstdint>
#include <vector>

namespace copyengine {

// What is known of an area, in the order a rescue moves it on.
enum class AreaStatus : char {
  NonTried = '?',    // not read yet
  NonTrimmed = '*',  // a large read failed somewhere in it; its edges are still to be read sector by sector
  NonScraped = '/',  // trimmed: its sectors are still to be read one by one
  BadSector = '-',   // read sector by sector, and failed
  Finished = '+',    // read
};

// What the rescue is doing: GNU ddrescue's status characters of the status line.
enum class RescuePhase : char {
  Copying = '?',
  Trimming = '*',
  Scraping = '/',
  Retrying = '-',
  Finished = '+',
};

struct RescueArea {
  std::uint64_t pos = 0;
  std::uint64_t size = 0;
  AreaStatus status = AreaStatus::NonTried;

  [[nodiscard]] std::uint64_t end() const { return pos + size; }
  friend bool operator==(const RescueArea&, const RescueArea&) = default;
};

// Bytes and areas of one status.
struct StatusTotal {
  std::uint64_t bytes = 0;
  std::uint64_t areas = 0;
};

class RescueMap {
 public:
  RescueMap() = default;
  // A medium of size bytes, nothing of it tried: the start of a rescue.
  explicit RescueMap(std::uint64_t size);

  [[nodiscard]] std::uint64_t size() const { return areas_.empty() ? 0 : areas_.back().end(); }
  [[nodiscard]] const std::vector<RescueArea>& areas() const { return areas_; }
  [[nodiscard]] AreaStatus statusAt(std::uint64_t pos) const;
  // The area that holds pos; pos must be below size().
  [[nodiscard]] const RescueArea& areaAt(std::uint64_t pos) const;
  // The first area of that status that ends after pos, or nullptr.
  [[nodiscard]] const RescueArea* nextFrom(std::uint64_t pos, AreaStatus status) const;
  // The last area of that status that begins before pos, or nullptr.
  [[nodiscard]] const RescueArea* lastBefore(std::uint64_t pos, AreaStatus status) const;
  [[nodiscard]] StatusTotal total(AreaStatus status) const;
  // Whether every byte is Finished.
  [[nodiscard]] bool complete() const { return total(AreaStatus::Finished).bytes == size(); }

  // Gives [pos, pos + size) the status, clamped to the map.
  void mark(std::uint64_t pos, std::uint64_t size, AreaStatus status);
  // Grows the map to size bytes; what it gains is NonTried. A smaller size changes nothing.
  void extendTo(std::uint64_t size);
  // Adds bytes of that status at the end.
  void append(std::uint64_t bytes, AreaStatus status);

  // The status line: where the rescue stands (the start of what is tried next in a forward pass,
  // the end of it in a backward one), its phase and the pass of that phase (from 1).
  std::uint64_t currentPos = 0;
  RescuePhase phase = RescuePhase::Copying;
  int pass = 1;

  friend bool operator==(const RescueMap&, const RescueMap&) = default;

 private:
  std::vector<RescueArea> areas_;
};

}  // namespace copyengine
