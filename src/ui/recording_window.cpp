// SPDX-License-Identifier: GPL-3.0-or-later
// The disc page's burn and erase: the handlers of the main window forward to their runners.
#include "ui/recording_window.h"

#include "ui/faqja1.h"

namespace faqja1 {

std::string RecordingWindow::chosenRecorder() const { return form_.recorders.chosen(); }

void RecordingWindow::listrecorders() { form_.listrecorders(); }
void RecordingWindow::resetDeviceChoice() { form_.resetdevicechoice(3); }
void RecordingWindow::resetclock() { form_.resetclock(); }
void RecordingWindow::shutdownmachine() { form_.shutdownmachine(); }
void RecordingWindow::closeWindow() { form_.Close(); }
bool RecordingWindow::windowClosed() const { return form_.windowclosed; }
bool RecordingWindow::jobActive() const { return form_.jobrunning || form_.workerActive(); }
void RecordingWindow::setJobRunning(bool running) { form_.jobrunning = running; }
void RecordingWindow::jobFinished(platform::JobEnd end, const std::string& text) {
  using jobclock::JobResult;
  form_.jobwatch.finished(end == platform::JobEnd::Done     ? JobResult::Succeeded
                          : end == platform::JobEnd::Failed ? JobResult::Failed
                                                            : JobResult::Cancelled,
                          text);
}

recording::RecordingPage TForm1::recordingpage() {
  return {TabControl1, Timer1,       progresbar,     CheckBox1,      CheckBox2,  drive3,
          image3,      browse3,      refresh3,       start3,         erase3,     cancel3,
          sectors3,    freesectors3, freespacebytes, imagesizebyte3, imagesize3, freespacegiga};
}

void TForm1::start3Click(vcl::TObject*) { burnjob.start(); }
void TForm1::startburn() { burnjob.startburn(); }
void TForm1::threadrecRun(TIdThreadComponent* Sender) { burnjob.run(Sender); }
void TForm1::threadrecTerminate(vcl::TObject*) { burnjob.release(); }
// The page offers no cancel of its own: closing the window is the burn's cancel.
void TForm1::cancel3Click(vcl::TObject*) {}
void TForm1::erase3Click(vcl::TObject*) { erasejob.start(); }
void TForm1::erasethreadRun(TIdThreadComponent* Sender) { erasejob.run(Sender); }
void TForm1::erasethreadTerminate(vcl::TObject*) { erasejob.release(); }

}  // namespace faqja1
