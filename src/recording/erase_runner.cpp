// SPDX-License-Identifier: GPL-3.0-or-later
#include "recording/erase_runner.h"

#include <utility>

#include "recording/detail_captions.h"
#include "recording/failure_report.h"

namespace recording {

namespace {

constexpr const char* kIsoMask = "*.iso";

}  // namespace

EraseRunner::EraseRunner(platform::RecordingService& service, const RecordingPage& page, RecordingHost& host,
                         worker::TIdThreadComponent& erasethread, std::string clientName)
    : service_(service), page_(page), host_(host), erasethread_(erasethread), clientName_(std::move(clientName)) {}

void EraseRunner::start() {
  // One job at a time; and a choice the current list no longer holds names no drive.
  if (host_.jobActive()) return;
  const std::string recorder = host_.chosenRecorder();
  if (recorder.empty()) return;
  // The worker reads this copy, so a later change of the choice in the window does not redirect
  // the erase or the eject.
  request_ = {recorder, clientName_};
  // Needed before the thread starts, as run() dereferences it. A new token also keeps an earlier
  // cancel from stopping this erase.
  cancel_ = std::make_unique<platform::CancelToken>();

  page_.Timer1.Enabled = true;
  page_.progresbar.Style = vcl::TProgressBarStyle::pbstMarquee;
  page_.erase3.Enabled = false;
  page_.drive3.Enabled = false;
  page_.TabControl1.Enabled = false;
  page_.refresh3.Enabled = false;
  page_.browse3.Enabled = false;
  page_.start3.Enabled = false;
  page_.cancel3.Enabled = false;
  erasethread_.Start();
}

void EraseRunner::run(worker::TIdThreadComponent* sender) {
  // Blocks this worker until the erase ends. The eject follows whatever the outcome, and its own
  // result is not reported.
  const platform::JobOutcome outcome = service_.erase(request_, *cancel_);
  (void)service_.eject(request_.recorderId, request_.clientName);
  // Returns only once a failure's message has been answered, so the worker stops, and release()
  // follows, after that.
  reportFromWorker(outcome, host_);
  sender->Stop();
}

void EraseRunner::release() {
  // Dropped before the window test, so the token goes even when the program is ending.
  cancel_.reset();
  // The window has gone: the program is ending and no control may be touched.
  if (host_.windowClosed()) return;
  host_.resetclock();
  page_.progresbar.Style = vcl::TProgressBarStyle::pbstNormal;
  page_.drive3.Enabled = true;
  page_.TabControl1.Enabled = true;
  page_.refresh3.Enabled = true;
  page_.browse3.Enabled = true;
  host_.resetDeviceChoice();
  page_.image3.Text = kIsoMask;
  host_.listrecorders();
  // Comes after the list is rebuilt, when no recorder is chosen and the old disc's figures
  // describe nothing.
  resetDetailCaptions(page_);
}

void EraseRunner::cancel() {
  // There is no token before the first start() or after release(), and a cancel then does nothing.
  if (cancel_) cancel_->request();
}

}  // namespace recording
