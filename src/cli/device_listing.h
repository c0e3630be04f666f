// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// `list`: every row of the four pages with its figures, as a table or as JSON.
#include <string>
#include <vector>

#include "cli/device_choice.h"
#include "discovery/device_rows.h"

namespace cli {

struct Listing {
  std::vector<discovery::DiskRow> disks;  // volumes, then disks
  std::vector<discovery::DiscRow> discs;
  std::vector<discovery::RecorderRow> recorders;
};

// A JSON array of one object per row. Keys, the same in every object:
//   kind          "volume", "disk", "optical" or "recorder"
//   name          what the command line takes: "E:", "PhysicalDrive1", "CdRom0", a recorder's path
//   row           the row's text in the window's selector
//   path          the platform's path of the device ("/dev/loop3"; on Windows "\\.\E:"; a
//                 recorder's path or id)
//   label         a volume's label; "" otherwise
//   sectorSize    bytes per sector (2048 for a recorder's medium)
//   totalSectors  every whole sector; a recorder's medium's sectors (0: no medium)
//   bytes         totalSectors * sectorSize
//   sizeGB        whole GB (2^30 bytes), rounded down
//   freeGB        a volume's free space in whole GB; 0 for the others, a recorder's free GB
//   freeSectors   a recorder's free sectors on its medium; 0 for the others
//   freeBytes     freeSectors * 2048 for a recorder; 0 for the others
//   id            a recorder's unique id; "" for the others
std::string listingJson(const Listing& listing, const DeviceNaming& naming);

// The same rows as a table for a reader, with each device's path where the platform has its own.
std::string listingTable(const Listing& listing, const DeviceNaming& naming);

}  // namespace cli
