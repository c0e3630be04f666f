// SPDX-License-Identifier: GPL-3.0-or-later
// The optical drives holding a readable disc, page 2.
#include <string>
#include <utility>

#include "discovery/device_lists.h"
#include "discovery/device_rows.h"

namespace discovery {

void DiscList::listcdroms() {
  // The page keeps its text, captions and file: a scan only renews the rows.
  page_.drive2.Items.Clear();
  disclist_.resize(static_cast<std::size_t>(disccount_));
  for (DiscRow& row : listDiscRows(devices_)) {
    page_.drive2.Items.Add(row.text);
    disclist_.push_back(std::move(row.figures));
    ++disccount_;
  }
  page_.drive2.ItemIndex = page_.drive2.Items.IndexOf(page_.drive2.Text);
}

void DiscList::refresh() {
  disccount_ = 0;
  listcdroms();
}

void DiscList::click() {
  const int row = page_.drive2.Items.IndexOf(page_.drive2.Text);
  if (row < 0 || row >= disccount_) return;
  const DiscEntry& entry = disclist_[static_cast<std::size_t>(row)];
  page_.drivesize2.Caption = entry.drivesize;
  page_.sectors2.Caption = std::to_string(static_cast<std::uint64_t>(entry.sectors));
  page_.bytepersector2.Caption = std::to_string(entry.bytepersector);
  page_.sizeinbytes2.Caption = std::to_string(static_cast<std::uint64_t>(entry.sizeinbytes));
}

}  // namespace discovery
