// SPDX-License-Identifier: GPL-3.0-or-later
// The optical drives holding a readable disc, page 2.
#include <string>
#include <utility>
#include <vector>

#include "discovery/device_lists.h"
#include "discovery/device_rows.h"

namespace discovery {

// Returns one text per listed disc and appends its figures to disclist_ in the same order, so
// entryAt can find them by row.
std::vector<std::string> DiscList::listcdroms() {
  // Entries beyond disccount_ are dropped, so the next push lands at that index.
  disclist_.resize(static_cast<std::size_t>(disccount_));
  std::vector<std::string> texts;
  for (DiscRow& row : listDiscRows(devices_)) {
    texts.push_back(row.text);
    disclist_.push_back(std::move(row.figures));
    ++disccount_;
  }
  return texts;
}

const DiscEntry* DiscList::entryAt(int row) const {
  if (row < 0 || row >= disccount_ || static_cast<std::size_t>(row) >= disclist_.size()) return nullptr;
  // Points into disclist_, so use it before the next listing.
  return &disclist_[static_cast<std::size_t>(row)];
}

}  // namespace discovery
