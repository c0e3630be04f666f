// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/device_choice.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using discovery::DiskRow;

std::vector<DiskRow> rows() {
  DiskRow volume;
  volume.kind = DiskRow::Kind::Volume;
  volume.text = "E:  USB";
  volume.name = "E:";
  DiskRow disk;
  disk.kind = DiskRow::Kind::Disk;
  disk.text = "PhysicalDrive1   14 GB";
  disk.name = "PhysicalDrive1";
  return {volume, disk};
}

TEST(DeviceChoiceTest, ANameReachesItsRowInEveryFormAndNothingElse) {
  const std::vector<DiskRow> listed = rows();
  // The platform's naming knows one path, of the disk.
  const cli::DeviceNaming naming{[](const std::string& path) -> std::optional<std::string> {
                                   // The answer is the second row's name, so "/dev/sdb" must end
                                   // at that row, while "/dev/sdc" gets nullopt and must find
                                   // none.
                                   if (path == "/dev/sdb") return "PhysicalDrive1";
                                   return std::nullopt;
                                 },
                                 {}};
  struct Case {
    const char* typed;
    const char* row;  // nullptr: none
  };
  for (const Case& c :
       {Case{"E:", "E:  USB"}, Case{"e:", "E:  USB"}, Case{"E:\\", "E:  USB"}, Case{"\\\\.\\E:", "E:  USB"},
        Case{"E:  USB", "E:  USB"}, Case{"PhysicalDrive1", "PhysicalDrive1   14 GB"},
        Case{"physicaldrive1", "PhysicalDrive1   14 GB"}, Case{"\\\\.\\PhysicalDrive1", "PhysicalDrive1   14 GB"},
        Case{"/dev/sdb", "PhysicalDrive1   14 GB"}, Case{"/dev/sdc", nullptr}, Case{"F:", nullptr},
        Case{"PhysicalDrive0", nullptr}, Case{"PhysicalDrive", nullptr}, Case{"", nullptr}, Case{"E", nullptr}}) {
    const DiskRow* row = cli::findDiskRow(listed, c.typed, naming);
    if (c.row == nullptr) {
      EXPECT_EQ(row, nullptr) << c.typed;
    } else {
      ASSERT_NE(row, nullptr) << c.typed;
      EXPECT_EQ(row->text, c.row) << c.typed;
    }
  }
}

TEST(DeviceChoiceTest, AFileOperandInTheDeviceNamespaceNamesADevice) {
  for (const char* device :
       {"\\\\.\\PhysicalDrive1", "//./PhysicalDrive1", "\\\\.\\E:", "/\\.\\E:", "\\\\?\\PhysicalDrive0",
        "\\\\?\\Volume{0a1b}", "\\??\\PhysicalDrive0", "\\\\?\\GLOBALROOT\\Device\\Harddisk0\\Partition0"}) {
    EXPECT_TRUE(cli::namesADevice(device)) << device;
  }
  for (const char* file : {"disk.dskraw", "D:\\images\\disk.dskraw", "/var/tmp/disk.dskraw", "\\\\?\\D:\\x.iso",
                           "\\\\?\\UNC\\server\\share\\x.iso", "\\\\server\\share\\x.iso", "./disk.dskraw"}) {
    EXPECT_FALSE(cli::namesADevice(file)) << file;
  }
}

}  // namespace
