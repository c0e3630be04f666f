// SPDX-License-Identifier: GPL-3.0-or-later
#include "copyengine/rescue_map.h"

#include <algorithm>
#include <utility>

namespace copyengine {

RescueMap::RescueMap(std::uint64_t size) {
  if (size > 0) areas_.push_back({0, size, AreaStatus::NonTried});
}

const RescueArea& RescueMap::areaAt(std::uint64_t pos) const {
  // The first area that ends after pos holds it: the areas are in order and without gaps.
  const auto at = std::upper_bound(areas_.begin(), areas_.end(), pos,
                                   [](std::uint64_t p, const RescueArea& area) { return p < area.end(); });
  return at == areas_.end() ? areas_.back() : *at;
}

AreaStatus RescueMap::statusAt(std::uint64_t pos) const { return areaAt(pos).status; }

const RescueArea* RescueMap::nextFrom(std::uint64_t pos, AreaStatus status) const {
  auto at = std::upper_bound(areas_.begin(), areas_.end(), pos,
                             [](std::uint64_t p, const RescueArea& area) { return p < area.end(); });
  for (; at != areas_.end(); ++at) {
    if (at->status == status) return &*at;
  }
  return nullptr;
}

const RescueArea* RescueMap::lastBefore(std::uint64_t pos, AreaStatus status) const {
  auto at = std::lower_bound(areas_.begin(), areas_.end(), pos,
                             [](const RescueArea& area, std::uint64_t p) { return area.pos < p; });
  while (at != areas_.begin()) {
    --at;
    if (at->status == status) return &*at;
  }
  return nullptr;
}

StatusTotal RescueMap::total(AreaStatus status) const {
  StatusTotal sum;
  for (const RescueArea& area : areas_) {
    if (area.status != status) continue;
    sum.bytes += area.size;
    ++sum.areas;
  }
  return sum;
}

void RescueMap::mark(std::uint64_t pos, std::uint64_t size, AreaStatus status) {
  const std::uint64_t end = std::min(this->size(), pos + std::min(size, this->size()));
  if (pos >= end) return;
  // Rebuilt around the range: the pieces of the areas it cuts, the range, then neighbours of the
  // same status merged, so the invariants hold again.
  std::vector<RescueArea> rebuilt;
  rebuilt.reserve(areas_.size() + 2);
  auto put = [&rebuilt](RescueArea area) {
    if (area.size == 0) return;
    if (!rebuilt.empty() && rebuilt.back().status == area.status) {
      rebuilt.back().size += area.size;
    } else {
      rebuilt.push_back(area);
    }
  };
  bool placed = false;
  for (const RescueArea& area : areas_) {
    if (area.end() <= pos || area.pos >= end) {
      if (area.pos >= end && !placed) {
        put({pos, end - pos, status});
        placed = true;
      }
      put(area);
      continue;
    }
    if (area.pos < pos) put({area.pos, pos - area.pos, area.status});
    if (!placed) {
      put({pos, end - pos, status});
      placed = true;
    }
    if (area.end() > end) put({end, area.end() - end, area.status});
  }
  if (!placed) put({pos, end - pos, status});
  areas_ = std::move(rebuilt);
}

void RescueMap::extendTo(std::uint64_t size) {
  if (size > this->size()) append(size - this->size(), AreaStatus::NonTried);
}

void RescueMap::append(std::uint64_t bytes, AreaStatus status) {
  if (bytes == 0) return;
  if (!areas_.empty() && areas_.back().status == status) {
    areas_.back().size += bytes;
  } else {
    areas_.push_back({size(), bytes, status});
  }
}

}  // namespace copyengine
