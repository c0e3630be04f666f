// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Module copyengine: the sector copies of pages 0 to 2 (save, restore, ISO save).
//
// Owns, privately, the running copy (CopyRunner: CopyJob, the progress mailbox, whether it runs);
// the copy core (copy_core.h) steps chunks between two block handles with no window in sight.
// The Start and Cancel below work on a small struct of references to the page's controls and the
// few the window shares.
//
// May include: its own folder, platform/vcl, platform/worker and the port headers. Uses one
// interface of the window's: worker::JobSlot, so that no copy starts while any other job of the
// window runs.
#include <cstdint>
#include <vector>

#include "copyengine/chunk_table.h"
#include "copyengine/copy_runner.h"
#include "platform/device_io.h"
#include "platform/hashing.h"
#include "platform/vcl/vcl.h"
#include "platform/worker/job_slot.h"

namespace copyengine {

// What every copy sets on the window around its job.
struct CopyWindow {
  platform::DeviceIo& devices;
  const worker::JobSlot& jobs;
  CopyRunner& runner;
  vcl::TProgressBar& progresbar;
  vcl::TTimer& clock;
  vcl::TTabControl& tabs;
  bool& jobrunning;
  // Verify: SHA-256 while copying when the box is ticked at Start, and the read-back once the
  // copy has completed when it is ticked then (see CopyRunner::Events::verifyWanted).
  platform::Hashing* hashing = nullptr;
  const vcl::TCheckBox* verify = nullptr;
};

// One copy page. Save and ISO save read drive into image; a restore writes image onto drive after
// the size question (imagesizebyte against sizeinbytes).
struct CopyPage {
  CopyKind kind;
  const vcl::TComboBox& drive;
  const vcl::TEdit& image;
  const vcl::TStaticText& bytepersector;
  const vcl::TStaticText& sectors;
  vcl::TButton& cancel;
  std::vector<vcl::TControl*> lockedWhileRunning;
  worker::TIdThreadComponent& worker;
  const vcl::TStaticText* imagesizebyte = nullptr;  // restore only
  const vcl::TStaticText* sizeinbytes = nullptr;    // restore only
};

// The preparation of the page's job (see prepare.h); once it has opened everything, the progress
// bar's range is set, the clock enabled and the page's worker started, as its last step. False
// when the job did not start.
bool prepareCopy(const CopyWindow& window, const CopyPage& page);

// The page's Start: the size question where the page asks one, the preparation, the running
// state. Starts nothing while another job runs, checked again once the question is answered.
// True when the job started.
bool startCopy(const CopyWindow& window, const CopyPage& page);

// The page's Cancel: after Yes the job the question was asked about stops after its chunk in
// progress; when that job has ended meanwhile, the answer does nothing.
void cancelCopy(CopyRunner& runner);

}  // namespace copyengine
