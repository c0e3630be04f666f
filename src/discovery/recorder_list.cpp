// SPDX-License-Identifier: GPL-3.0-or-later
// The recorders of the burn page: one row of drive3 per recorder the recording service accepts
// for data writing, with the figures of its medium.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/units.h"
#include "ui/faqja1.h"

namespace faqja1 {

namespace {

constexpr std::int64_t kBytesPerDiscSector = 2048;
constexpr auto kBytesPerGiga = static_cast<std::int64_t>(platform::kGigabyte);

// The unsigned 64-bit decimal form the detail captions use.
std::string unsignedDecimal(std::int64_t value) { return std::to_string(static_cast<std::uint64_t>(value)); }

}  // namespace

void TForm1::listrecorders() {
  drive3.Items.Clear();
  // Back at the placeholder: nothing is chosen to burn onto or erase. The captions and
  // recorderindex stay until a new pick.
  resetdevicechoice(3);
  recordercount = 0;
  recorderlist.clear();

  // A listing shows no message: a service that cannot list leaves the list empty.
  const auto listed = ports.recording.listRecorders(clientname);
  if (!listed.ok()) return;
  for (const platform::RecorderInfo& recorder : listed.value) {
    // Only recorders the service accepts for data writing are offered.
    if (!recorder.supported) continue;
    discovery::RecorderEntry entry;
    entry.uniqueid = recorder.uniqueId;
    entry.sectors = recorder.totalSectors;
    entry.freesectors = recorder.freeSectors;
    entry.freebytes = entry.freesectors * kBytesPerDiscSector;
    entry.freegiga = entry.freebytes / kBytesPerGiga;
    drive3.Items.Add(recorder.mountPath + " [" + recorder.vendorId + recorder.productId + "]");
    recorderlist.push_back(std::move(entry));
    ++recordercount;
  }
}

void TForm1::refresh3Click(vcl::TObject*) { listrecorders(); }

void TForm1::drive3Click(vcl::TObject*) {
  // The first row whose text is equal, letter case included; none: -1 and the captions stay.
  recorderindex = -1;
  for (int i = 0; i < drive3.Items.Count(); ++i) {
    if (drive3.Items[i] == drive3.Text.get()) {
      recorderindex = i;
      break;
    }
  }
  if (recorderindex < 0 || static_cast<std::size_t>(recorderindex) >= recorderlist.size()) return;
  const discovery::RecorderEntry& row = recorderlist[static_cast<std::size_t>(recorderindex)];
  sectors3.Caption = unsignedDecimal(row.sectors);
  freesectors3.Caption = unsignedDecimal(row.freesectors);
  freespacebytes.Caption = unsignedDecimal(row.freebytes);
  freespacegiga.Caption = unsignedDecimal(row.freegiga);
}

}  // namespace faqja1
