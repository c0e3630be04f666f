// SPDX-License-Identifier: GPL-3.0-or-later
// The disc page's burn and erase: the handlers of the main window forward here.
#include "ui/recording_window.h"

#include <utility>

#include "copyengine/size_question.h"
#include "platform/bar_scale.h"
#include "platform/page_texts.h"
#include "recording/outcome_text.h"
#include "ui/faqja1.h"

namespace faqja1 {

namespace {

constexpr const char* kSelectDiscBox = "Select Disc!    ";

platform::MsgResult box(const std::string& text, platform::MsgButtons buttons, platform::MsgIcon icon) {
  return vcl::Application->MessageBox(text, "Sektoro", buttons, icon);
}

}  // namespace

void ApplicationThread::post(std::function<void()> work) {
  if (vcl::TApplication* app = vcl::Application; app != nullptr) app->post(std::move(work));
}

void ApplicationThread::send(const std::function<void()>& work) {
  if (vcl::TApplication* app = vcl::Application; app != nullptr) app->send(work);
}

void RecordingWindow::startBurn() {
  // One job at a time: drive3 stays usable during a burn and its rule may offer Start again.
  if (form_.jobActive()) return;
  const std::int64_t imagesize = vcl::Trunc(vcl::StrToFloat(form_.imagesizebyte3.Caption));
  const std::int64_t freespace = vcl::Trunc(vcl::StrToFloat(form_.freespacebytes.Caption));
  const bool discChosen = vcl::StrToFloat(form_.sectors3.Caption) != 0.0 && !form_.recorders.chosen().empty();
  switch (recording::questionBeforeBurn(discChosen, imagesize, freespace)) {
    case recording::BurnQuestion::SelectDisc:
      form_.listrecorders();
      box(kSelectDiscBox, platform::MsgButtons::Ok, platform::MsgIcon::Error);
      return;
    case recording::BurnQuestion::SourceBigger: {
      const BurnChoice asked = choiceNow();
      if (box(copyengine::kSourceBigger, platform::MsgButtons::YesNo, platform::MsgIcon::Error) !=
          platform::MsgResult::Yes) {
        return;
      }
      // The question let the window run: another job may have started meanwhile, and the Yes was
      // given about the ISO and the recorder chosen when it was asked.
      if (form_.jobActive()) return;
      if (choiceNow() != asked) {
        box(platform::kChangedWhileAsked, platform::MsgButtons::Ok, platform::MsgIcon::Information);
        return;
      }
      break;
    }
    case recording::BurnQuestion::None:
      break;
  }
  // The choice as it stands now; a list rebuilt while the question was open may name no drive.
  const std::string recorder = form_.recorders.chosen();
  if (recorder.empty()) return;

  form_.burnjob.begin(recorder, form_.image3.Text, form_.CheckBox2.Checked);
  form_.jobrunning = true;
  form_.TabControl1.Enabled = false;
  form_.browse3.Enabled = false;
  form_.refresh3.Enabled = false;
  form_.start3.Enabled = false;
  form_.erase3.Enabled = false;
  form_.startburn();
}

RecordingWindow::BurnChoice RecordingWindow::choiceNow() const {
  return {form_.recorders.chosen(), form_.image3.Text, form_.ports.devices.identityOf(form_.image3.Text),
          form_.imagesizebyte3.Caption, form_.freespacebytes.Caption};
}

void RecordingWindow::startburn() {
  form_.Timer1.Enabled = true;
  form_.progresbar.Style = vcl::TProgressBarStyle::pbstMarquee;
  form_.threadrec.Start();
}

void RecordingWindow::burnEnded() {
  form_.burnjob.end();
  form_.jobrunning = false;
  if (form_.windowclosed) {
    // The window has gone and no control may change; the shutdown asked for still follows.
    if (form_.CheckBox1.Checked) form_.shutdownmachine();
    return;
  }
  form_.progresbar.Style = vcl::TProgressBarStyle::pbstNormal;
  form_.progresbar.Position = 0;
  form_.resetdevicechoice(3);  // disables Start as well
  form_.image3.Text = platform::kIsoMask;
  resetDetailCaptions();
  form_.cancel3.Enabled = false;
  form_.resetclock();
  form_.TabControl1.Enabled = true;
  form_.browse3.Enabled = true;
  form_.refresh3.Enabled = true;
  form_.erase3.Enabled = true;
  form_.listrecorders();
  if (form_.CheckBox1.Checked) form_.shutdownmachine();
  form_.Close();
}

void RecordingWindow::startErase() {
  // One job at a time; and a choice the current list no longer holds names no drive.
  if (form_.jobActive()) return;
  const std::string recorder = form_.recorders.chosen();
  if (recorder.empty()) return;
  form_.erasejob.begin(recorder);

  form_.Timer1.Enabled = true;
  form_.progresbar.Style = vcl::TProgressBarStyle::pbstMarquee;
  form_.erase3.Enabled = false;
  form_.drive3.Enabled = false;
  form_.TabControl1.Enabled = false;
  form_.refresh3.Enabled = false;
  form_.browse3.Enabled = false;
  form_.start3.Enabled = false;
  form_.cancel3.Enabled = false;
  form_.erasethread.Start();
}

void RecordingWindow::eraseEnded() {
  form_.erasejob.end();
  // The window has gone: the program is ending and no control may be touched.
  if (form_.windowclosed) return;
  form_.resetclock();
  form_.progresbar.Style = vcl::TProgressBarStyle::pbstNormal;
  form_.drive3.Enabled = true;
  form_.TabControl1.Enabled = true;
  form_.refresh3.Enabled = true;
  form_.browse3.Enabled = true;
  form_.resetdevicechoice(3);
  form_.image3.Text = platform::kIsoMask;
  form_.listrecorders();
  resetDetailCaptions();
}

bool RecordingWindow::verifyWanted() { return !form_.windowclosed && form_.CheckBox2.Checked; }

void RecordingWindow::readBack(std::int64_t sectors, std::int64_t total) {
  if (form_.windowclosed) return;
  // The second pass: the marquee of the burn gives way to the read-back's count, on the same
  // scale as a copy's so that it ends exactly at its maximum.
  const platform::BarScale scale(total);
  if (form_.progresbar.Style.get() != vcl::TProgressBarStyle::pbstNormal) {
    form_.progresbar.Style = vcl::TProgressBarStyle::pbstNormal;
    form_.progresbar.Max = scale.max();
  }
  form_.progresbar.Position = scale.position(sectors);
}

void RecordingWindow::notVerified(recording::Unverified why) {
  if (form_.windowclosed) return;
  box(recording::unverifiedText(why), platform::MsgButtons::Ok, platform::MsgIcon::Information);
}

void RecordingWindow::burnFinished(const platform::Outcome& outcome) { reportEnd(outcome); }
void RecordingWindow::eraseFinished(const platform::Outcome& outcome) { reportEnd(outcome); }

void RecordingWindow::reportEnd(const platform::Outcome& outcome) {
  using jobclock::JobResult;
  const std::string text = recording::failureText(outcome, form_.ports.devices);
  const bool cancelled = outcome.kind == platform::Outcome::Kind::Cancelled;
  form_.jobwatch.finished(outcome.done() ? JobResult::Succeeded
                          : cancelled    ? JobResult::Cancelled
                                         : JobResult::Failed,
                          text);
  if (outcome.done() || cancelled || form_.windowclosed) return;
  box(text, platform::MsgButtons::Ok, platform::MsgIcon::Error);
}

void RecordingWindow::resetDetailCaptions() {
  form_.sectors3.Caption = platform::kZero11;
  form_.freesectors3.Caption = platform::kZero11;
  form_.freespacebytes.Caption = platform::kZero15;
  form_.imagesizebyte3.Caption = platform::kZero15;
  form_.imagesize3.Caption = platform::kZero5;
  form_.freespacegiga.Caption = platform::kZero5;
}

void TForm1::start3Click(vcl::TObject*) { recordingwindow.startBurn(); }
void TForm1::startburn() { recordingwindow.startburn(); }
void TForm1::threadrecRun(TIdThreadComponent* Sender) {
  burnjob.run();
  Sender->Stop();
}
void TForm1::threadrecTerminate(vcl::TObject*) { recordingwindow.burnEnded(); }
// The page offers no cancel of its own: closing the window is the burn's cancel.
void TForm1::cancel3Click(vcl::TObject*) {}
void TForm1::erase3Click(vcl::TObject*) { recordingwindow.startErase(); }
void TForm1::erasethreadRun(TIdThreadComponent* Sender) {
  erasejob.run();
  Sender->Stop();
}
void TForm1::erasethreadTerminate(vcl::TObject*) { recordingwindow.eraseEnded(); }

}  // namespace faqja1
