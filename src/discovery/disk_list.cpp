// SPDX-License-Identifier: GPL-3.0-or-later
// The volumes and physical disks of pages 0 and 1.
#include <string>
#include <utility>
#include <vector>

#include "discovery/device_figures.h"
#include "discovery/device_lists.h"
#include "discovery/device_rows.h"
#include "platform/page_texts.h"

namespace discovery {

namespace {

void fillDiskCaptions(const DiskEntry& entry, vcl::TStaticText& drivesize, vcl::TStaticText& sectors,
                      vcl::TStaticText& bytepersector, vcl::TStaticText& freespace, vcl::TStaticText& sizeinbytes) {
  drivesize.Caption = std::to_string(static_cast<std::uint64_t>(entry.drivesize));
  sectors.Caption = std::to_string(static_cast<std::uint64_t>(entry.sectors));
  bytepersector.Caption = std::to_string(entry.bytepersector);
  freespace.Caption = std::to_string(entry.freespace);
  sizeinbytes.Caption = std::to_string(static_cast<std::uint64_t>(entry.sizeinbytes));
}

}  // namespace

DiskList::DiskList(platform::DeviceIo& devices, platform::Shell& shell, const DiskPages& page, ResetChoice reset)
    : devices_(devices), shell_(shell), page_(page), reset_(std::move(reset)) {}

void DiskList::listpartitions() {
  using platform::kZero11;
  using platform::kZero15;
  using platform::kZero5;
  page_.drive0.Items.Clear();
  page_.drive1.Items.Clear();
  reset_(0);
  page_.image0.Text = platform::kImageMask;
  reset_(1);
  page_.image1.Text = platform::kImageMask;
  for (vcl::TStaticText* c : {&page_.drivesize0, &page_.bytepersector0, &page_.freespace0, &page_.drivesize1,
                              &page_.bytepersector1, &page_.freespace1}) {
    c->Caption = kZero5;
  }
  page_.sectors0.Caption = kZero11;
  page_.sectors1.Caption = kZero11;
  page_.sizeinbytes0.Caption = kZero15;
  page_.sizeinbytes1.Caption = kZero15;
  page_.imagesizebyte1.Caption = kZero15;
  page_.imagesize1.Caption = kZero5;

  disklist_.resize(static_cast<std::size_t>(diskcount_));
  addRows(listVolumeRows(devices_, shell_));
  listphysicaldrives();
}

void DiskList::listphysicaldrives() { addRows(listPhysicalDriveRows(devices_)); }

void DiskList::addRows(const std::vector<DiskRow>& rows) {
  for (const DiskRow& row : rows) {
    disklist_.push_back(row.figures);
    page_.drive0.Items.Add(row.text);
    page_.drive1.Items.Add(row.text);
    ++diskcount_;
  }
}

void DiskList::refresh() {
  diskcount_ = 0;
  listpartitions();
}

void DiskList::click(int page) {
  vcl::TComboBox& drive = page == 0 ? page_.drive0 : page_.drive1;
  const int row = drive.Items.IndexOf(drive.Text);
  if (row < 0 || row >= diskcount_) return;
  const DiskEntry& entry = disklist_[static_cast<std::size_t>(row)];
  if (page == 0) {
    fillDiskCaptions(entry, page_.drivesize0, page_.sectors0, page_.bytepersector0, page_.freespace0,
                     page_.sizeinbytes0);
  } else {
    fillDiskCaptions(entry, page_.drivesize1, page_.sectors1, page_.bytepersector1, page_.freespace1,
                     page_.sizeinbytes1);
  }
}

}  // namespace discovery
