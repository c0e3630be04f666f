// SPDX-License-Identifier: GPL-3.0-or-later
// The recorders of the burn page: one row of drive3 per recorder the recording service accepts
// for data writing, with the figures of its medium.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "discovery/device_lists.h"
#include "platform/units.h"

namespace discovery {

namespace {

constexpr std::int64_t kBytesPerDiscSector = 2048;
constexpr auto kBytesPerGiga = static_cast<std::int64_t>(platform::kGigabyte);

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

  const auto listed = service_.listRecorders(clientName_);
  if (!listed.ok()) return;
  for (const platform::RecorderInfo& recorder : listed.value) {
    // Only recorders the service accepts for data writing are offered.
    if (!recorder.supported) continue;
    RecorderEntry entry;
    entry.uniqueid = recorder.uniqueId;
    entry.sectors = recorder.totalSectors;
    entry.freesectors = recorder.freeSectors;
    entry.freebytes = entry.freesectors * kBytesPerDiscSector;
    entry.freegiga = entry.freebytes / kBytesPerGiga;
    page_.drive3.Items.Add(recorder.mountPath + " [" + recorder.vendorId + recorder.productId + "]");
    recorderlist_.push_back(std::move(entry));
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
