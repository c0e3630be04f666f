// SPDX-License-Identifier: GPL-3.0-or-later
#include "recording/burn_runner.h"

#include <utility>

#include "recording/detail_captions.h"
#include "recording/failure_report.h"

namespace recording {

namespace {

constexpr const char* kSelectDisc = "Select Disc!    ";
constexpr const char* kBiggerQuestion = "The Source is bigger than Destination! (Do you want to Continue?)";
constexpr const char* kIsoMask = "*.iso";

}  // namespace

BurnRunner::BurnRunner(platform::RecordingService& service, const RecordingPage& page, RecordingHost& host,
                       worker::TIdThreadComponent& threadrec, std::string clientName)
    : service_(service), page_(page), host_(host), threadrec_(threadrec), clientName_(std::move(clientName)) {}

void BurnRunner::start() {
  // One job at a time: drive3 stays usable during a burn and its rule may offer Start again.
  if (host_.jobActive()) return;
  const std::int64_t imagesize = vcl::Trunc(vcl::StrToFloat(page_.imagesizebyte3.Caption));
  const std::int64_t freespace = vcl::Trunc(vcl::StrToFloat(page_.freespacebytes.Caption));
  const double sectors = vcl::StrToFloat(page_.sectors3.Caption);
  if (sectors == 0.0 || host_.chosenRecorder().empty()) {
    host_.listrecorders();
    vcl::Application->MessageBox(kSelectDisc, "Sektoro", platform::MsgButtons::Ok, platform::MsgIcon::Error);
    return;
  }
  if (imagesize > freespace) {
    if (vcl::Application->MessageBox(kBiggerQuestion, "Sektoro", platform::MsgButtons::YesNo,
                                     platform::MsgIcon::Error) != platform::MsgResult::Yes) {
      return;
    }
    // The question let the window run: another job may have started meanwhile.
    if (host_.jobActive()) return;
  }
  // The choice as it stands now; a list rebuilt while the question was open may name no drive.
  const std::string recorder = host_.chosenRecorder();
  if (recorder.empty()) return;

  // What the worker needs, copied here: only the main thread reads controls and the list.
  request_ = {recorder, page_.image3.Text, clientName_};
  cancel_ = std::make_unique<platform::CancelToken>();
  host_.setJobRunning(true);
  page_.TabControl1.Enabled = false;
  page_.browse3.Enabled = false;
  page_.refresh3.Enabled = false;
  page_.start3.Enabled = false;
  page_.erase3.Enabled = false;
  startburn();
}

void BurnRunner::startburn() {
  page_.Timer1.Enabled = true;
  page_.progresbar.Style = vcl::TProgressBarStyle::pbstMarquee;
  threadrec_.Start();
}

void BurnRunner::run(worker::TIdThreadComponent* sender) {
  const platform::JobOutcome outcome = service_.burn(request_, *cancel_);
  writespeed_ = outcome.writeSpeed;
  // The disc comes out whatever became of the burn; the eject's own result changes nothing.
  (void)service_.eject(request_.recorderId, request_.clientName);
  reportFromWorker(outcome, host_);
  sender->Stop();
}

void BurnRunner::release() {
  cancel_.reset();
  host_.setJobRunning(false);
  if (host_.windowClosed()) {
    // The window has gone and no control may change; the shutdown asked for still follows.
    if (page_.CheckBox1.Checked) host_.shutdownmachine();
    return;
  }
  page_.progresbar.Style = vcl::TProgressBarStyle::pbstNormal;
  host_.resetDeviceChoice();  // disables Start as well
  page_.image3.Text = kIsoMask;
  resetDetailCaptions(page_);
  page_.cancel3.Enabled = false;
  host_.resetclock();
  page_.TabControl1.Enabled = true;
  page_.browse3.Enabled = true;
  page_.refresh3.Enabled = true;
  page_.erase3.Enabled = true;
  host_.listrecorders();
  if (page_.CheckBox1.Checked) host_.shutdownmachine();
  host_.closeWindow();
}

void BurnRunner::cancelWrite() {
  if (cancel_) cancel_->request();
}

}  // namespace recording
