// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/demo_devices.h"

#include <cstdint>

namespace testsupport {

namespace {

// Fills the fake platform with a consistent set of disks, volumes and drive letters, plus one
// recorder. A volume is entered twice, as a device with sector size and byte length and as a shell
// letter with label and drive type, so both entries must change together.
constexpr std::uint64_t kGiB = 1024ULL * 1024 * 1024;

}  // namespace

void addDemoDevices(fake::FakePlatform& platform) {
  auto& devices = platform.devices;
  auto& shell = platform.shell;

  devices.addDevice("\\\\.\\PhysicalDrive0", 512, 256 * kGiB);
  devices.addDevice("\\\\.\\PhysicalDrive1", 512, 15 * kGiB);
  devices.addDevice("\\\\.\\PhysicalDrive2", 4096, 2000 * kGiB);
  // The number names the PhysicalDrive the volume lies on: C: and D: share disk 0 and take 120 +
  // 135 = 255 of its 256 GiB.
  devices.addDevice("\\\\.\\C:", 512, 120 * kGiB).diskNumber = 0;
  devices.addDevice("\\\\.\\D:", 512, 135 * kGiB).diskNumber = 0;
  devices.addDevice("\\\\.\\E:", 512, 15 * kGiB).diskNumber = 1;
  devices.addDevice("\\\\.\\G:", 4096, 2000 * kGiB).diskNumber = 2;
  shell.letters['C'] = {"System", 41 * kGiB, platform::kDriveFixed};
  shell.letters['D'] = {"Data", 87 * kGiB, platform::kDriveFixed};
  shell.letters['E'] = {"USBSTICK", 9 * kGiB, platform::kDriveRemovable};
  shell.letters['G'] = {"Backup", 1500 * kGiB, platform::kDriveFixed};

  // A disc of about 650 MB in the first optical drive.
  devices.addDevice("\\\\.\\CdRom0", 2048, 332800ULL * 2048);
  shell.letters['F'] = {"DEBIAN_12", 0, platform::kDriveCdrom};

  fake::FakeRecorder recorder;
  recorder.uniqueId = "recorder-0";
  recorder.mountPath = "F:\\";
  recorder.vendorId = "HL-DT-ST";
  recorder.productId = "DVDRAM GH24NSD1";
  recorder.totalSectors = 2295104;  // a blank single-layer DVD
  recorder.freeSectors = 2295104;
  // The list takes a copy, so the fields must be filled in before this.
  platform.recording.recorders.push_back(recorder);
}

}  // namespace testsupport
