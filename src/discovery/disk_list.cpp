// SPDX-License-Identifier: GPL-3.0-or-later
// The volumes and physical disks of pages 0 and 1.
#include <string>
#include <vector>

#include "discovery/device_lists.h"
#include "discovery/device_rows.h"

namespace discovery {

// Lists volumes first, then physical disks; both go through addRows, which stores the figures in
// the order of the returned texts so that entryAt can find them by row.
std::vector<std::string> DiskList::listpartitions() {
  // Drops entries beyond diskcount_, so the first new row lands at that index.
  disklist_.resize(static_cast<std::size_t>(diskcount_));
  std::vector<std::string> texts = addRows(listVolumeRows(devices_, shell_));
  for (std::string& text : listphysicaldrives()) texts.push_back(std::move(text));
  return texts;
}

std::vector<std::string> DiskList::listphysicaldrives() { return addRows(listPhysicalDriveRows(devices_)); }

std::vector<std::string> DiskList::addRows(const std::vector<DiskRow>& rows) {
  std::vector<std::string> texts;
  for (const DiskRow& row : rows) {
    disklist_.push_back(row.figures);
    texts.push_back(row.text);
    // Rises with each push: after 3 volumes in an empty list, the first physical disk is row 3.
    ++diskcount_;
  }
  return texts;
}

const DiskEntry* DiskList::entryAt(int row) const {
  if (row < 0 || row >= diskcount_ || static_cast<std::size_t>(row) >= disklist_.size()) return nullptr;
  return &disklist_[static_cast<std::size_t>(row)];
}

}  // namespace discovery
