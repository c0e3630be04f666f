// SPDX-License-Identifier: GPL-3.0-or-later
// The volumes and physical disks of pages 0 and 1.
#include <algorithm>
#include <string>
#include <vector>

#include "discovery/device_figures.h"
#include "discovery/device_probe.h"
#include "ui/faqja1.h"

namespace faqja1 {

namespace {

constexpr int kPhysicalDrives = 10;  // disks 0 to 9

void fillDiskCaptions(const discovery::DiskEntry& entry, vcl::TStaticText& drivesize, vcl::TStaticText& sectors,
                      vcl::TStaticText& bytepersector, vcl::TStaticText& freespace, vcl::TStaticText& sizeinbytes) {
  drivesize.Caption = std::to_string(static_cast<std::uint64_t>(entry.drivesize));
  sectors.Caption = std::to_string(static_cast<std::uint64_t>(entry.sectors));
  bytepersector.Caption = std::to_string(entry.bytepersector);
  freespace.Caption = std::to_string(entry.freespace);
  sizeinbytes.Caption = std::to_string(static_cast<std::uint64_t>(entry.sizeinbytes));
}

}  // namespace

void TForm1::listpartitions() {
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

  disklist.resize(static_cast<std::size_t>(diskcount));
  // One look at the machine for the whole listing; the letters are walked over it.
  const std::vector<platform::VolumeRow> volumes = ports.shell.volumes();
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const auto seen = std::find_if(volumes.begin(), volumes.end(),
                                   [letter](const platform::VolumeRow& v) { return v.letter == letter; });
    const platform::VolumeRow nothing{letter, platform::kDriveNoRootDir, {}, {}};
    const platform::VolumeRow& volume = seen == volumes.end() ? nothing : *seen;
    // Optical drives (5) and RAM disks (6) are not volumes to copy.
    if (volume.driveType >= platform::kDriveCdrom) continue;
    const auto probed = discovery::probeDevice(ports.devices, discovery::volumeDeviceName(letter));
    if (!probed) continue;
    const auto& label = volume.label;
    const std::string row = discovery::volumeRowText(letter, label.ok() ? label.value : std::string());
    const auto& freeBytes = volume.freeBytes;
    const std::int32_t freespace = freeBytes.ok() ? discovery::freeGigabytes(freeBytes.value) : 0;
    disklist.push_back(discovery::diskFigures(probed->bytepersector, probed->length, freespace));
    drive0.Items.Add(row);
    drive1.Items.Add(row);
    ++diskcount;
  }
  listphysicaldrives();
}

void TForm1::listphysicaldrives() {
  for (int number = 0; number < kPhysicalDrives; ++number) {
    const auto probed = discovery::probeDevice(ports.devices, discovery::physicalDriveName(number));
    if (!probed) continue;
    const discovery::DiskEntry entry = discovery::diskFigures(probed->bytepersector, probed->length, 0);
    const std::string row = discovery::diskRowText(number, entry.drivesize);
    disklist.push_back(entry);
    drive0.Items.Add(row);
    drive1.Items.Add(row);
    ++diskcount;
  }
}

void TForm1::refresh0Click(vcl::TObject*) {
  diskcount = 0;
  listpartitions();
}

void TForm1::refresh1Click(vcl::TObject*) {
  diskcount = 0;
  listpartitions();
}

void TForm1::drive0Click(vcl::TObject*) {
  const int row = drive0.Items.IndexOf(drive0.Text);
  if (row < 0 || row >= diskcount) return;
  fillDiskCaptions(disklist[static_cast<std::size_t>(row)], drivesize0, sectors0, bytepersector0, freespace0,
                   sizeinbytes0);
}

void TForm1::drive1Click(vcl::TObject*) {
  const int row = drive1.Items.IndexOf(drive1.Text);
  if (row < 0 || row >= diskcount) return;
  fillDiskCaptions(disklist[static_cast<std::size_t>(row)], drivesize1, sectors1, bytepersector1, freespace1,
                   sizeinbytes1);
}

}  // namespace faqja1
