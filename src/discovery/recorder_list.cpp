// SPDX-License-Identifier: GPL-3.0-or-later
// The recorders of the burn page: one row of drive3 per recorder the recording service accepts
// for data writing, with the figures of its medium.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "discovery/device_lists.h"
#include "discovery/device_rows.h"

namespace discovery {

RecorderList::RecorderList(platform::RecordingService& service, std::string clientName)
    : service_(service), clientName_(std::move(clientName)) {}

std::vector<std::string> RecorderList::listrecorders() {
  recordercount_ = 0;
  recorderlist_.clear();
  std::vector<std::string> texts;
  for (RecorderRow& row : listRecorderRows(service_, clientName_)) {
    texts.push_back(row.text);
    recorderlist_.push_back(std::move(row.figures));
    ++recordercount_;
  }
  return texts;
}

const RecorderEntry* RecorderList::pick(int row) {
  recorderindex_ = row;
  if (recorderindex_ < 0 || static_cast<std::size_t>(recorderindex_) >= recorderlist_.size()) return nullptr;
  return &recorderlist_[static_cast<std::size_t>(recorderindex_)];
}

std::string RecorderList::chosen() const {
  // A row index the current list no longer holds names no drive.
  if (recorderindex_ < 0 || static_cast<std::size_t>(recorderindex_) >= recorderlist_.size()) return {};
  return recorderlist_[static_cast<std::size_t>(recorderindex_)].uniqueid;
}

}  // namespace discovery
