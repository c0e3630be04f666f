// The quick erase of the disc in the chosen recorder, on erasethread; the program goes on.
#include <cstddef>
#include <memory>

#include "recording/detail_captions.h"
#include "recording/failure_report.h"
#include "recording/open_recorder.h"
#include "ui/faqja1.h"

namespace faqja1 {

void TForm1::erase3Click(vcl::TObject*) {
  // One recording at a time; and a row index the current list no longer holds names no drive.
  if (threadrec.Active() || erasethread.Active()) return;
  if (recorderindex < 0 || static_cast<std::size_t>(recorderindex) >= recorderlist.size()) return;
  jobrecorderid = recorderlist[static_cast<std::size_t>(recorderindex)].uniqueid;

  Timer1.Enabled = true;
  progresbar.Style = vcl::TProgressBarStyle::pbstMarquee;
  erase3.Enabled = false;
  drive3.Enabled = false;
  TabControl1.Enabled = false;
  refresh3.Enabled = false;
  browse3.Enabled = false;
  start3.Enabled = false;
  cancel3.Enabled = false;
  erasethread.Start();
}

void TForm1::erasethreadRun(TIdThreadComponent* Sender) {
  platform::RecordingService& service = ports.recording;
  recording::FirstFailure failure;

  recording::OpenedRecorder opened = recording::openRecorder(service, jobrecorderid, clientname, failure);
  if (opened.recorder) {
    platform::DiscRecorder& recorder = *opened.recorder;
    std::unique_ptr<platform::DiscEraser> eraser;
    if (opened.ready) {
      auto madeEraser = service.makeEraser();
      if (failure.note(madeEraser.status) && madeEraser.value) {
        eraser = std::move(madeEraser.value);
        (void)eraser->setRecorder(recorder);
        (void)eraser->setClientName(clientname);
        (void)eraser->setFullErase(false);
        failure.note(eraser->eraseMedia());
      }
    }
    (void)recorder.ejectMedia();
    // The recorder goes first, then the eraser.
    opened.recorder.reset();
    eraser.reset();
  }
  recording::reportFromWorker(failure, windowclosed);
  Sender->Stop();
}

void TForm1::erasethreadTerminate(vcl::TObject*) {
  // The window has gone: the program is ending and no control may be touched.
  if (windowclosed) return;

  resetclock();
  progresbar.Style = vcl::TProgressBarStyle::pbstNormal;
  drive3.Enabled = true;
  TabControl1.Enabled = true;
  refresh3.Enabled = true;
  browse3.Enabled = true;
  resetdevicechoice(3);
  image3.Text = kIsoMask;
  listrecorders();
  recording::resetDetailCaptions(*this);
}

}  // namespace faqja1
