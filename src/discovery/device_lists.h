// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Module discovery: the device lists of the four pages.
//
// Owns, privately, the figures behind every row it lists: DiskList the volumes and physical disks
// of pages 0 and 1, DiscList the optical drives of page 2, RecorderList the recorders of page 3
// and the row last picked in drive3. A listing returns the texts of the rows it added; a row's
// figures are asked by its number. Which selector and caption shows them is the window's
// (ui/device_lists.cpp).
//
// May include: its own folder and the port headers (device_io, shell, recording).
#include <string>
#include <vector>

#include "discovery/device_rows.h"
#include "discovery/disc_entry.h"
#include "discovery/disk_entry.h"
#include "discovery/recorder_entry.h"
#include "platform/device_io.h"
#include "platform/recording.h"
#include "platform/shell.h"

namespace discovery {

// Volumes A: to Z: and disks 0 to 9, one row each in drive0 and drive1.
class DiskList {
 public:
  DiskList(platform::DeviceIo& devices, platform::Shell& shell) : devices_(devices), shell_(shell) {}

  // The volumes (one look at the machine for the whole listing), then the disks, after the rows
  // counted so far. Returns the texts of the rows added, in order.
  [[nodiscard]] std::vector<std::string> listpartitions();
  [[nodiscard]] std::vector<std::string> listphysicaldrives();
  // The count back to 0: the next listing starts from the first row.
  void restart() { diskcount_ = 0; }
  // The figures of a row; null for a number that is no row of the current list.
  [[nodiscard]] const DiskEntry* entryAt(int row) const;

  [[nodiscard]] const std::vector<DiskEntry>& entries() const { return disklist_; }
  [[nodiscard]] const int& count() const { return diskcount_; }

 private:
  std::vector<std::string> addRows(const std::vector<DiskRow>& rows);

  platform::DeviceIo& devices_;
  platform::Shell& shell_;
  std::vector<DiskEntry> disklist_;
  int diskcount_ = 0;
};

// Optical drives 0 to 9 holding a readable disc.
class DiscList {
 public:
  explicit DiscList(platform::DeviceIo& devices) : devices_(devices) {}

  // Renews the rows after those counted so far; returns the texts of the rows added.
  [[nodiscard]] std::vector<std::string> listcdroms();
  void restart() { disccount_ = 0; }
  [[nodiscard]] const DiscEntry* entryAt(int row) const;

  [[nodiscard]] const std::vector<DiscEntry>& entries() const { return disclist_; }
  [[nodiscard]] const int& count() const { return disccount_; }

 private:
  platform::DeviceIo& devices_;
  std::vector<DiscEntry> disclist_;
  int disccount_ = 0;
};

// The recorders the recording service accepts for data writing, with their media's figures.
class RecorderList {
 public:
  RecorderList(platform::RecordingService& service, std::string clientName);

  // The rows renewed; returns their texts. The picked row stays until a new pick. A service that
  // cannot list leaves the list empty, without a message.
  [[nodiscard]] std::vector<std::string> listrecorders();
  // The row of that number becomes the picked one (-1: none) and its figures are returned; null
  // when it is no row of the list, and then no row is picked.
  const RecorderEntry* pick(int row);

  [[nodiscard]] const std::vector<RecorderEntry>& entries() const { return recorderlist_; }
  [[nodiscard]] const int& count() const { return recordercount_; }
  [[nodiscard]] const int& index() const { return recorderindex_; }
  // The unique id of the picked recorder; empty when that row is not in the current list.
  [[nodiscard]] std::string chosen() const;

 private:
  platform::RecordingService& service_;
  std::string clientName_;
  std::vector<RecorderEntry> recorderlist_;
  int recordercount_ = 0;
  int recorderindex_ = -1;
};

}  // namespace discovery
