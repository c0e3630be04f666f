// SPDX-License-Identifier: GPL-3.0-or-later
// The optical drives holding a readable disc, page 2.
#include <string>

#include "discovery/device_figures.h"
#include "discovery/device_probe.h"
#include "ui/faqja1.h"

namespace faqja1 {

namespace {

constexpr int kOpticalDrives = 10;  // CdRom0 to CdRom9

}  // namespace

void TForm1::listcdroms() {
  // The page keeps its text, captions and file: a scan only renews the rows.
  drive2.Items.Clear();
  disclist.resize(static_cast<std::size_t>(disccount));
  for (int number = 0; number < kOpticalDrives; ++number) {
    const auto probed = discovery::probeDevice(ports.devices, discovery::cdromName(number));
    if (!probed) continue;
    discovery::DiscEntry entry = discovery::discFigures(probed->bytepersector, probed->length);
    drive2.Items.Add(discovery::discRowText(number, entry.drivesize));
    disclist.push_back(std::move(entry));
    ++disccount;
  }
  drive2.ItemIndex = drive2.Items.IndexOf(drive2.Text);
}

void TForm1::refresh2Click(vcl::TObject*) {
  disccount = 0;
  listcdroms();
}

void TForm1::drive2Click(vcl::TObject*) {
  const int row = drive2.Items.IndexOf(drive2.Text);
  if (row < 0 || row >= disccount) return;
  const discovery::DiscEntry& entry = disclist[static_cast<std::size_t>(row)];
  drivesize2.Caption = entry.drivesize;
  sectors2.Caption = std::to_string(static_cast<std::uint64_t>(entry.sectors));
  bytepersector2.Caption = std::to_string(entry.bytepersector);
  sizeinbytes2.Caption = std::to_string(static_cast<std::uint64_t>(entry.sizeinbytes));
}

}  // namespace faqja1
