// SPDX-License-Identifier: GPL-3.0-or-later
// The recorders of the burn page: one row of drive3 per recorder the recording service accepts
// for data writing, with the figures of its medium.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "discovery/device_lists.h"
#include "discovery/device_rows.h"

namespace discovery {

namespace {

// The unsigned 64-bit decimal form the detail captions use.
std::string unsignedDecimal(std::int64_t value) { return std::to_string(static_cast<std::uint64_t>(value)); }

}  // namespace

RecorderList::RecorderList(platform::RecordingService& service, std::string clientName, const RecorderPage& page,
                           ResetChoice reset)
    : service_(service), clientName_(std::move(clientName)), page_(page), reset_(std::move(reset)) {}

void RecorderList::listrecorders() {
  page_.drive3.Items.Clear();
  // Back at the placeholder: nothing is chosen to burn onto or erase. The captions and
  // the picked row stay until a new pick.
  reset_(3);
  recordercount_ = 0;
  recorderlist_.clear();
  for (RecorderRow& row : listRecorderRows(service_, clientName_)) {
    page_.drive3.Items.Add(row.text);
    recorderlist_.push_back(std::move(row.figures));
    ++recordercount_;
  }
}

void RecorderList::click() {
  recorderindex_ = -1;
  for (int i = 0; i < page_.drive3.Items.Count(); ++i) {
    if (page_.drive3.Items[i] == page_.drive3.Text.get()) {
      recorderindex_ = i;
      break;
    }
  }
  if (recorderindex_ < 0 || static_cast<std::size_t>(recorderindex_) >= recorderlist_.size()) return;
  const RecorderEntry& row = recorderlist_[static_cast<std::size_t>(recorderindex_)];
  page_.sectors3.Caption = unsignedDecimal(row.sectors);
  page_.freesectors3.Caption = unsignedDecimal(row.freesectors);
  page_.freespacebytes.Caption = unsignedDecimal(row.freebytes);
  page_.freespacegiga.Caption = unsignedDecimal(row.freegiga);
}

std::string RecorderList::chosen() const {
  // A row index the current list no longer holds names no drive.
  if (recorderindex_ < 0 || static_cast<std::size_t>(recorderindex_) >= recorderlist_.size()) return {};
  return recorderlist_[static_cast<std::size_t>(recorderindex_)].uniqueid;
}

}  // namespace discovery
