// SPDX-License-Identifier: GPL-3.0-or-later
#include "recording/burn_runner.h"

#include <utility>

#include "platform/bar_scale.h"
#include "platform/page_texts.h"
#include "recording/detail_captions.h"
#include "recording/disc_check.h"
#include "recording/failure_report.h"

namespace recording {

namespace {

constexpr const char* kSelectDisc = "Select Disc!    ";
constexpr const char* kBiggerQuestion = "The Source is bigger than Destination! (Do you want to Continue?)";
constexpr const char* kIsoMask = "*.iso";
constexpr const char* kTickedTooLate =
    "The recording service checks a disc only while it burns it, and Verify was ticked after the burn had "
    "begun: the burn was written but not verified.";

}  // namespace

BurnRunner::BurnRunner(platform::RecordingService& service, platform::DeviceIo& files, platform::Hashing& hashing,
                       const RecordingPage& page, RecordingHost& host, worker::TIdThreadComponent& threadrec,
                       std::string clientName)
    : service_(service),
      files_(files),
      hashing_(hashing),
      page_(page),
      host_(host),
      threadrec_(threadrec),
      clientName_(std::move(clientName)) {}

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
    const BurnChoice asked = choiceNow();
    if (vcl::Application->MessageBox(kBiggerQuestion, "Sektoro", platform::MsgButtons::YesNo,
                                     platform::MsgIcon::Error) != platform::MsgResult::Yes) {
      return;
    }
    // The question let the window run: another job may have started meanwhile, and the Yes was
    // given about the ISO and the recorder chosen when it was asked.
    if (host_.jobActive()) return;
    if (choiceNow() != asked) {
      vcl::Application->MessageBox(platform::kChangedWhileAsked, "Sektoro", platform::MsgButtons::Ok,
                                   platform::MsgIcon::Information);
      return;
    }
  }
  // The choice as it stands now; a list rebuilt while the question was open may name no drive.
  const std::string recorder = host_.chosenRecorder();
  if (recorder.empty()) return;

  // What the worker needs, copied here: only the main thread reads controls and the list.
  // A service that checks while it writes must be told before the write: the box as it is now.
  request_ = {recorder, page_.image3.Text, clientName_, service_.verifiesWhileWriting() && page_.CheckBox2.Checked};
  barShown_ = -1;
  cancel_ = std::make_unique<platform::CancelToken>();
  host_.setJobRunning(true);
  page_.TabControl1.Enabled = false;
  page_.browse3.Enabled = false;
  page_.refresh3.Enabled = false;
  page_.start3.Enabled = false;
  page_.erase3.Enabled = false;
  startburn();
}

BurnRunner::BurnChoice BurnRunner::choiceNow() const {
  return {host_.chosenRecorder(), page_.image3.Text, files_.identityOf(page_.image3.Text), page_.imagesizebyte3.Caption,
          page_.freespacebytes.Caption};
}

void BurnRunner::startburn() {
  page_.Timer1.Enabled = true;
  page_.progresbar.Style = vcl::TProgressBarStyle::pbstMarquee;
  threadrec_.Start();
}

void BurnRunner::run(worker::TIdThreadComponent* sender) {
  platform::JobOutcome outcome = service_.burn(request_, *cancel_);
  writespeed_ = outcome.writeSpeed;
  std::string notice;
  if (outcome.end == platform::JobEnd::Done && verifyWanted()) outcome = verify(notice);
  // The disc comes out whatever became of the burn; the eject's own result changes nothing.
  (void)service_.eject(request_.recorderId, request_.clientName);
  if (vcl::TApplication* app = vcl::Application; app != nullptr && !notice.empty()) {
    app->send([this, app, &notice]() {
      if (!host_.windowClosed()) {
        app->MessageBox(notice, "Sektoro", platform::MsgButtons::Ok, platform::MsgIcon::Information);
      }
    });
  }
  reportFromWorker(outcome, host_);
  sender->Stop();
}

bool BurnRunner::verifyWanted() {
  vcl::TApplication* app = vcl::Application;
  if (app == nullptr) return false;
  bool wanted = false;
  app->send([this, &wanted]() { wanted = !host_.windowClosed() && page_.CheckBox2.Checked; });
  return wanted;
}

platform::JobOutcome BurnRunner::verify(std::string& notice) {
  if (service_.verifiesWhileWriting()) {
    // The service compared the disc during the write, or was not asked to.
    if (!request_.verify) notice = kTickedTooLate;
    return platform::JobOutcome::done();
  }
  DiscCheck check(service_, files_, hashing_, request_);
  bool first = true;
  // A close of the window during the read-back cancels it, and the burn ends as a cancelled one.
  DiscVerdict verdict = runDiscCheck(check, *cancel_, [this, &first](std::int64_t sectors, std::int64_t total) {
    showProgress(sectors, total, first);
    first = false;
  });
  notice = std::move(verdict.notice);
  return verdict.outcome;
}

void BurnRunner::showProgress(std::int64_t sectors, std::int64_t total, bool first) {
  vcl::TApplication* app = vcl::Application;
  if (app == nullptr) return;
  // The bar counts in int: the same scale as a copy's, so the verify ends exactly at its maximum.
  const platform::BarScale scale(total);
  const int position = scale.position(sectors);
  if (!first && position == barShown_) return;
  barShown_ = position;
  const int max = scale.max();
  app->post([this, first, position, max]() {
    if (host_.windowClosed()) return;
    // The second pass: the marquee of the burn gives way to the read-back's count.
    if (first) {
      page_.progresbar.Style = vcl::TProgressBarStyle::pbstNormal;
      page_.progresbar.Max = max;
    }
    page_.progresbar.Position = position;
  });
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
  page_.progresbar.Position = 0;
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
