// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The page code of the sector copies of pages 0 to 2 (save, restore, ISO save): which control
// gives the copy engine which figure and name, the questions a Start and a Cancel ask, how the
// end of a copy is shown, and what is enabled while one runs. The copy itself is copyengine's
// (CopySession), stepped by CopyRunner on the page's worker.
#include <cstdint>
#include <string>
#include <vector>

#include "copyengine/chunk_table.h"
#include "platform/device_io.h"
#include "platform/hashing.h"
#include "platform/main_thread.h"
#include "platform/vcl/vcl.h"
#include "platform/worker/job_slot.h"
#include "ui/copy_runner.h"

namespace faqja1 {

// What every copy sets on the window around its job.
struct CopyWindow {
  platform::DeviceIo& devices;
  const worker::JobSlot& jobs;
  CopyRunner& runner;
  vcl::TProgressBar& progresbar;
  vcl::TTimer& clock;
  vcl::TTabControl& tabs;
  bool& jobrunning;
  platform::MainThread& mainThread;
  // Verify: SHA-256 while copying when the box is ticked at Start, and the read-back once the
  // copy has completed when it is ticked then (see CopyRunner::Events::verifyWanted).
  platform::Hashing* hashing = nullptr;
  const vcl::TCheckBox* verify = nullptr;
};

// One copy page. Save and ISO save read drive into image; a restore writes image onto drive after
// the size question (imagesizebyte against sizeinbytes).
struct CopyPage {
  copyengine::CopyKind kind;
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

// The preparation of the page's job (see copyengine/prepare.h): the captions' figures are parsed
// before anything is opened (a caption that does not parse raises the library's error); once
// everything is open, the progress bar's range is set, the clock enabled and the page's worker
// started, as its last step. False when the job did not start: the system's text has been shown
// and nothing stays open.
// imageSeen: a restore's image as it was when the user was asked about it (identityOf); the
// file opened must still be that one.
bool prepareCopy(const CopyWindow& window, const CopyPage& page, const std::string& imageSeen = {});

// The page's Start: the size question where the page asks one, the preparation, the running
// state. Starts nothing while another job runs, checked again once the question is answered.
// True when the job started.
bool startCopy(const CopyWindow& window, const CopyPage& page);

// The page's Cancel: after Yes the job the question was asked about stops after its piece in
// progress; when that job has ended meanwhile, the answer does nothing.
void cancelCopy(CopyRunner& runner);

// How a copy that did not complete is shown: the outcome's text in the error box.
void showCopyFailure(platform::DeviceIo& devices, const platform::Outcome& outcome);

}  // namespace faqja1
