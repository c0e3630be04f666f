// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Module discovery: the device lists of the four pages.
//
// Owns, privately, the figures behind every row it lists: DiskList the volumes and physical disks
// of pages 0 and 1, DiscList the optical drives of page 2, RecorderList the recorders of page 3
// and the row last picked in drive3. Each works on a small struct of references to its page's
// controls, and renews rows and captions there; the window reads the figures through const
// accessors.
//
// May include: its own folder, platform/vcl and the port headers (device_io, shell, recording).
// Needs one thing of the window: putting a selector back to its placeholder, which also clears
// the page's flags and disables its buttons (ResetChoice, handed in by the window).
#include <functional>
#include <string>
#include <vector>

#include "discovery/device_rows.h"
#include "discovery/disc_entry.h"
#include "discovery/disk_entry.h"
#include "discovery/recorder_entry.h"
#include "platform/device_io.h"
#include "platform/recording.h"
#include "platform/shell.h"
#include "platform/vcl/vcl.h"

namespace discovery {

// The window's own rule for a selector back at its placeholder: page 0..3.
using ResetChoice = std::function<void(int page)>;

// The controls of pages 0 and 1 a listing renews.
struct DiskPages {
  vcl::TComboBox& drive0;
  vcl::TEdit& image0;
  vcl::TStaticText& drivesize0;
  vcl::TStaticText& sectors0;
  vcl::TStaticText& bytepersector0;
  vcl::TStaticText& freespace0;
  vcl::TStaticText& sizeinbytes0;
  vcl::TComboBox& drive1;
  vcl::TEdit& image1;
  vcl::TStaticText& drivesize1;
  vcl::TStaticText& sectors1;
  vcl::TStaticText& bytepersector1;
  vcl::TStaticText& freespace1;
  vcl::TStaticText& sizeinbytes1;
  vcl::TStaticText& imagesizebyte1;
  vcl::TStaticText& imagesize1;
};

// Volumes A: to Z: and disks 0 to 9, one row each in drive0 and drive1.
class DiskList {
 public:
  DiskList(platform::DeviceIo& devices, platform::Shell& shell, const DiskPages& page, ResetChoice reset);

  // Both selectors back at their placeholders, the captions at their zero texts, then the volumes
  // (one look at the machine for the whole listing) and the disks after the rows counted so far.
  void listpartitions();
  void listphysicaldrives();
  // A new listing from the first row.
  void refresh();
  // The captions of page 0 or 1 from the row its selector shows; nothing for a text of no row.
  void click(int page);

  [[nodiscard]] const std::vector<DiskEntry>& entries() const { return disklist_; }
  [[nodiscard]] const int& count() const { return diskcount_; }

 private:
  // Adds listed rows to both combos and their figures to the list.
  void addRows(const std::vector<DiskRow>& rows);

  platform::DeviceIo& devices_;
  platform::Shell& shell_;
  DiskPages page_;
  ResetChoice reset_;
  std::vector<DiskEntry> disklist_;
  int diskcount_ = 0;
};

// The controls of page 2 a listing and a pick renew.
struct DiscPage {
  vcl::TComboBox& drive2;
  vcl::TStaticText& drivesize2;
  vcl::TStaticText& sectors2;
  vcl::TStaticText& bytepersector2;
  vcl::TStaticText& sizeinbytes2;
};

// Optical drives 0 to 9 holding a readable disc.
class DiscList {
 public:
  DiscList(platform::DeviceIo& devices, const DiscPage& page) : devices_(devices), page_(page) {}

  // Renews the rows after those counted so far; the page keeps its text, captions and file.
  void listcdroms();
  void refresh();
  void click();

  [[nodiscard]] const std::vector<DiscEntry>& entries() const { return disclist_; }
  [[nodiscard]] const int& count() const { return disccount_; }

 private:
  platform::DeviceIo& devices_;
  DiscPage page_;
  std::vector<DiscEntry> disclist_;
  int disccount_ = 0;
};

// The controls of page 3 a listing and a pick renew.
struct RecorderPage {
  vcl::TComboBox& drive3;
  vcl::TStaticText& sectors3;
  vcl::TStaticText& freesectors3;
  vcl::TStaticText& freespacebytes;
  vcl::TStaticText& freespacegiga;
};

// The recorders the recording service accepts for data writing, with their media's figures.
class RecorderList {
 public:
  RecorderList(platform::RecordingService& service, std::string clientName, const RecorderPage& page,
               ResetChoice reset);

  // drive3 back at its placeholder and the rows renewed; the captions and the picked row stay
  // until a new pick. A service that cannot list leaves the list empty, without a message.
  void listrecorders();
  // The first row whose text equals drive3's, letter case included, becomes the picked row and
  // fills the captions; none: no row is picked and the captions stay.
  void click();

  [[nodiscard]] const std::vector<RecorderEntry>& entries() const { return recorderlist_; }
  [[nodiscard]] const int& count() const { return recordercount_; }
  [[nodiscard]] const int& index() const { return recorderindex_; }
  // The unique id of the picked recorder; empty when that row is not in the current list.
  [[nodiscard]] std::string chosen() const;

 private:
  platform::RecordingService& service_;
  std::string clientName_;
  RecorderPage page_;
  ResetChoice reset_;
  std::vector<RecorderEntry> recorderlist_;
  int recordercount_ = 0;
  int recorderindex_ = -1;
};

}  // namespace discovery
