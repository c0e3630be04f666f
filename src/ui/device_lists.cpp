// SPDX-License-Identifier: GPL-3.0-or-later
// The device lists of the four pages: the selectors and captions over discovery/'s lists.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "ui/faqja1.h"

namespace faqja1 {

namespace {

// The unsigned 64-bit decimal form the detail captions use.
std::string unsignedDecimal(std::int64_t value) { return std::to_string(static_cast<std::uint64_t>(value)); }

void addRows(vcl::TComboBox& selector, const std::vector<std::string>& texts) {
  for (const std::string& text : texts) selector.Items.Add(text);
}

void fillDiskCaptions(const discovery::DiskEntry& entry, vcl::TStaticText& drivesize, vcl::TStaticText& sectors,
                      vcl::TStaticText& bytepersector, vcl::TStaticText& freespace, vcl::TStaticText& sizeinbytes) {
  drivesize.Caption = unsignedDecimal(entry.drivesize);
  sectors.Caption = unsignedDecimal(entry.sectors);
  bytepersector.Caption = std::to_string(entry.bytepersector);
  freespace.Caption = std::to_string(entry.freespace);
  sizeinbytes.Caption = unsignedDecimal(entry.sizeinbytes);
}

}  // namespace

void TForm1::listpartitions() {
  // Both selectors back at their placeholders and the captions at their zero texts, then the rows.
  drive0.Items.Clear();
  drive1.Items.Clear();
  resetdevicechoice(0);
  image0.Text = kImageMask;
  resetdevicechoice(1);
  image1.Text = kImageMask;
  for (vcl::TStaticText* c : {&drivesize0, &bytepersector0, &freespace0, &drivesize1, &bytepersector1, &freespace1}) {
    c->Caption = kZero5;
  }
  sectors0.Caption = kZero11;
  sectors1.Caption = kZero11;
  sizeinbytes0.Caption = kZero15;
  sizeinbytes1.Caption = kZero15;
  imagesizebyte1.Caption = kZero15;
  imagesize1.Caption = kZero5;
  const std::vector<std::string> texts = disks.listpartitions();
  addRows(drive0, texts);
  addRows(drive1, texts);
}

void TForm1::listphysicaldrives() {
  const std::vector<std::string> texts = disks.listphysicaldrives();
  addRows(drive0, texts);
  addRows(drive1, texts);
}

void TForm1::listcdroms() {
  // The page keeps its text, captions and file: a scan only renews the rows.
  drive2.Items.Clear();
  addRows(drive2, discs.listcdroms());
  drive2.ItemIndex = drive2.Items.IndexOf(drive2.Text);
}

void TForm1::listrecorders() {
  drive3.Items.Clear();
  // Back at the placeholder: nothing is chosen to burn onto or erase. The captions and the picked
  // row stay until a new pick.
  resetdevicechoice(3);
  addRows(drive3, recorders.listrecorders());
}

void TForm1::refresh0Click(vcl::TObject*) {
  disks.restart();
  listpartitions();
}
void TForm1::refresh1Click(vcl::TObject*) {
  disks.restart();
  listpartitions();
}
void TForm1::refresh2Click(vcl::TObject*) {
  discs.restart();
  listcdroms();
}
void TForm1::refresh3Click(vcl::TObject*) { listrecorders(); }

void TForm1::drive0Click(vcl::TObject*) {
  // Nothing for a text of no row.
  if (const discovery::DiskEntry* entry = disks.entryAt(drive0.Items.IndexOf(drive0.Text))) {
    fillDiskCaptions(*entry, drivesize0, sectors0, bytepersector0, freespace0, sizeinbytes0);
  }
}

void TForm1::drive1Click(vcl::TObject*) {
  if (const discovery::DiskEntry* entry = disks.entryAt(drive1.Items.IndexOf(drive1.Text))) {
    fillDiskCaptions(*entry, drivesize1, sectors1, bytepersector1, freespace1, sizeinbytes1);
  }
}

void TForm1::drive2Click(vcl::TObject*) {
  const discovery::DiscEntry* entry = discs.entryAt(drive2.Items.IndexOf(drive2.Text));
  if (entry == nullptr) return;
  drivesize2.Caption = entry->drivesize;
  sectors2.Caption = unsignedDecimal(entry->sectors);
  bytepersector2.Caption = std::to_string(entry->bytepersector);
  sizeinbytes2.Caption = unsignedDecimal(entry->sizeinbytes);
}

void TForm1::drive3Click(vcl::TObject*) {
  // The first row whose text equals drive3's, letter case included; none: no row is picked and
  // the captions stay.
  int row = -1;
  for (int i = 0; i < drive3.Items.Count(); ++i) {
    if (drive3.Items[i] == drive3.Text.get()) {
      row = i;
      break;
    }
  }
  const discovery::RecorderEntry* entry = recorders.pick(row);
  if (entry == nullptr) return;
  sectors3.Caption = unsignedDecimal(entry->sectors);
  freesectors3.Caption = unsignedDecimal(entry->freesectors);
  freespacebytes.Caption = unsignedDecimal(entry->freebytes);
  freespacegiga.Caption = unsignedDecimal(entry->freegiga);
}

}  // namespace faqja1
