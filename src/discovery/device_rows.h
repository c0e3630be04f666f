// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The device lists as rows with their figures, without a window: what a listing of pages 0 to 3
// shows, for a program that has no selectors to fill (the command line). Every row is probed as
// the window's listing probes it, so its name is bound to the device it showed.
#include <cstdint>
#include <string>
#include <vector>

#include "discovery/disc_entry.h"
#include "discovery/disk_entry.h"
#include "discovery/recorder_entry.h"
#include "platform/device_io.h"
#include "platform/recording.h"
#include "platform/shell.h"

namespace discovery {

// One volume or physical disk of pages 0 and 1.
struct DiskRow {
  enum class Kind { Volume, Disk };
  Kind kind = Kind::Volume;
  std::string text;        // the selector's row: "E:  USB", "PhysicalDrive1   14 GB"
  std::string name;        // "E:", "PhysicalDrive1"
  std::string label;       // a volume's label; empty for a disk
  std::string deviceName;  // "\\.\E:", "\\.\PhysicalDrive1"
  DiskEntry figures;
};

// One optical drive with a readable disc, page 2.
struct DiscRow {
  std::string text;  // "CdRom0   4 GB"
  std::string name;  // "CdRom0"
  std::string deviceName;
  DiscEntry figures;
};

// One recorder the service accepts for data writing, page 3.
struct RecorderRow {
  std::string text;  // "E:\ [VENDORPRODUCT]"
  std::string mountPath;
  RecorderEntry figures;
};

// Volumes A: to Z: (optical and RAM drives left out) from one look at the machine.
[[nodiscard]] std::vector<DiskRow> listVolumeRows(platform::DeviceIo& devices, platform::Shell& shell);
// The disks that answer, PhysicalDrive0 up to the numbers the platform gives (0 to 9 on Windows).
[[nodiscard]] std::vector<DiskRow> listPhysicalDriveRows(platform::DeviceIo& devices);
// The volumes, then the disks: the rows of drive0 and drive1 in their order.
[[nodiscard]] std::vector<DiskRow> listDiskRows(platform::DeviceIo& devices, platform::Shell& shell);
// Optical drives 0 to 9 holding a readable disc: the rows of drive2.
[[nodiscard]] std::vector<DiscRow> listDiscRows(platform::DeviceIo& devices);
// The rows of drive3; none when the service cannot list.
[[nodiscard]] std::vector<RecorderRow> listRecorderRows(platform::RecordingService& service,
                                                        const std::string& clientName);

}  // namespace discovery
