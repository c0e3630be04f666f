// SPDX-License-Identifier: GPL-3.0-or-later
#include "discovery/device_rows.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "discovery/device_figures.h"
#include "discovery/device_probe.h"

namespace discovery {

namespace {

// Builds the rows of the device lists afresh on each call and keeps nothing between calls. The
// volume, disk and disc listings walk their candidates in ascending order, let probeDevice open
// and measure each one, and pass over those that yield nothing. What was measured then goes
// through the device_figures helpers to become figures and row text. Recorders are not probed:
// their rows come from what the recording service reports.
constexpr int kOpticalDrives = 10;  // CdRom0 to CdRom9
constexpr std::int64_t kBytesPerDiscSector = 2048;

}  // namespace

std::vector<DiskRow> listVolumeRows(platform::DeviceIo& devices, platform::Shell& shell) {
  std::vector<DiskRow> rows;
  // Taken once before the loop, so every letter is matched against the same snapshot.
  const std::vector<platform::VolumeRow> volumes = shell.volumes();
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const auto seen = std::find_if(volumes.begin(), volumes.end(),
                                   [letter](const platform::VolumeRow& v) { return v.letter == letter; });
    // A letter the shell does not show is still probed, as the window's listing probes it.
    const platform::VolumeRow nothing{letter, platform::kDriveNoRootDir, {}, {}};
    const platform::VolumeRow& volume = seen == volumes.end() ? nothing : *seen;
    // Optical drives (5) and RAM disks (6) are not volumes to copy; a network drive (4) is none
    // either, and a disconnected one could hold the listing for as long as the network takes.
    if (volume.driveType >= platform::kDriveCdrom || volume.driveType == platform::kDriveRemote) continue;
    const std::string deviceName = volumeDeviceName(letter);
    const auto probed = probeDevice(devices, deviceName);
    if (!probed) continue;
    DiskRow row;
    row.kind = DiskRow::Kind::Volume;
    // A label or free-space query that failed does not cost the volume its row: it is listed with
    // an empty label, or with 0 GB free.
    row.label = volume.label.ok() ? volume.label.value : std::string();
    row.text = volumeRowText(letter, row.label);
    row.name = std::string(1, letter) + ":";
    row.deviceName = deviceName;
    const std::int32_t freespace = volume.freeBytes.ok() ? freeGigabytes(volume.freeBytes.value) : 0;
    row.figures = diskFigures(probed->bytepersector, probed->length, freespace);
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<DiskRow> listPhysicalDriveRows(platform::DeviceIo& devices) {
  std::vector<DiskRow> rows;
  const int numbers = devices.diskNumbers();
  for (int number = 0; number < numbers; ++number) {
    const std::string deviceName = physicalDriveName(number);
    const auto probed = probeDevice(devices, deviceName);
    // A gap in the numbering does not end the loop, so a row's position is not its disk number:
    // with disks 0 and 2 answering, the second row is PhysicalDrive2.
    if (!probed) continue;
    DiskRow row;
    row.kind = DiskRow::Kind::Disk;
    // Free space is only known per volume, so a disk carries 0. The figures come before the text,
    // which shows their drivesize.
    row.figures = diskFigures(probed->bytepersector, probed->length, 0);
    row.text = diskRowText(number, row.figures.drivesize);
    row.name = "PhysicalDrive" + std::to_string(number);
    row.deviceName = deviceName;
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<DiskRow> listDiskRows(platform::DeviceIo& devices, platform::Shell& shell) {
  std::vector<DiskRow> rows = listVolumeRows(devices, shell);
  std::vector<DiskRow> disks = listPhysicalDriveRows(devices);
  // Appends after the volumes, keeping their positions; the rows are moved, so disks must not be
  // read afterwards.
  rows.insert(rows.end(), std::make_move_iterator(disks.begin()), std::make_move_iterator(disks.end()));
  return rows;
}

std::vector<DiscRow> listDiscRows(platform::DeviceIo& devices) {
  std::vector<DiscRow> rows;
  for (int number = 0; number < kOpticalDrives; ++number) {
    const std::string deviceName = cdromName(number);
    const auto probed = probeDevice(devices, deviceName);
    if (!probed) continue;
    DiscRow row;
    row.figures = discFigures(probed->bytepersector, probed->length);
    row.text = discRowText(number, row.figures.drivesize);
    row.name = "CdRom" + std::to_string(number);
    row.deviceName = deviceName;
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<RecorderRow> listRecorderRows(platform::RecordingService& service, const std::string& clientName) {
  std::vector<RecorderRow> rows;
  const auto listed = service.listRecorders(clientName);
  // A failed listing and one without recorders look alike to the caller: both give no rows.
  if (!listed.ok()) return rows;
  for (const platform::RecorderInfo& recorder : listed.value) {
    if (!recorder.supported) continue;
    RecorderRow row;
    row.text = recorder.mountPath + " [" + recorder.vendorId + recorder.productId + "]";
    row.mountPath = recorder.mountPath;
    row.figures.uniqueid = recorder.uniqueId;
    row.figures.sectors = recorder.totalSectors;
    row.figures.freesectors = recorder.freeSectors;
    // The 64-bit constant keeps the product from overflowing 32 bits: 2,000,000 free sectors make
    // 4,096,000,000 bytes.
    row.figures.freebytes = row.figures.freesectors * kBytesPerDiscSector;
    row.figures.freegiga = row.figures.freebytes / static_cast<std::int64_t>(platform::kGigabyte);
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace discovery
