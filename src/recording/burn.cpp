// Burning the chosen ISO file onto the disc in the chosen recorder: one blocking write on
// threadrec, after which the disc comes out, the page is reset and the program ends.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "recording/cancel_aware_writer.h"
#include "recording/detail_captions.h"
#include "recording/failure_report.h"
#include "recording/open_recorder.h"
#include "ui/faqja1.h"

namespace faqja1 {

namespace {

constexpr const char* kSelectDiscMessage = "Select Disc!    ";
constexpr const char* kBiggerQuestion = "The Source is bigger than Destination! (Do you want to Continue?)";

}  // namespace

void TForm1::start3Click(vcl::TObject*) {
  // One recording at a time: drive3 stays usable during a burn and its rule may enable the
  // buttons again.
  if (threadrec.Active() || erasethread.Active()) return;

  const std::int64_t imagesize = vcl::Trunc(vcl::StrToFloat(imagesizebyte3.Caption));
  const std::int64_t freespace = vcl::Trunc(vcl::StrToFloat(freespacebytes.Caption));
  const double sectors = vcl::StrToFloat(sectors3.Caption);
  // A row index the current list no longer holds names no drive either.
  const bool rowInList = recorderindex >= 0 && static_cast<std::size_t>(recorderindex) < recorderlist.size();
  if (sectors == 0.0 || !rowInList) {
    listrecorders();
    vcl::Application->MessageBox(kSelectDiscMessage, "Sektoro", platform::MsgButtons::Ok, platform::MsgIcon::Error);
    return;
  }
  if (imagesize > freespace && vcl::Application->MessageBox(kBiggerQuestion, "Sektoro", platform::MsgButtons::YesNo,
                                                            platform::MsgIcon::Error) != platform::MsgResult::Yes) {
    return;
  }

  // What the worker needs, copied here: only the main thread reads controls and the list.
  jobrecorderid = recorderlist[static_cast<std::size_t>(recorderindex)].uniqueid;
  isopath = image3.Text;
  jobrunning = true;
  TabControl1.Enabled = false;
  browse3.Enabled = false;
  refresh3.Enabled = false;
  start3.Enabled = false;
  erase3.Enabled = false;
  startburn();
}

void TForm1::startburn() {
  Timer1.Enabled = true;
  progresbar.Style = vcl::TProgressBarStyle::pbstMarquee;
  threadrec.Start();
}

void TForm1::threadrecRun(TIdThreadComponent* Sender) {
  platform::RecordingService& service = ports.recording;
  recording::FirstFailure failure;

  recording::OpenedRecorder opened = recording::openRecorder(service, jobrecorderid, clientname, failure);
  if (opened.recorder) {
    discrecorder = std::move(opened.recorder);
    if (opened.ready) {
      auto madeWriter = service.makeDataWriter();
      if (failure.note(madeWriter.status) && madeWriter.value) {
        auto made = std::make_unique<recording::CancelAwareWriter>(std::move(madeWriter.value));
        platform::DataWriter& writer = *made;
        (void)writer.setRecorder(*discrecorder);
        (void)writer.setClientName(clientname);
        const auto speed = writer.currentWriteSpeed();
        writespeed = speed.ok() ? speed.value : 0;
        (void)writer.setBufferUnderrunFreeDisabled(true);
        (void)writer.setDisableConsumerDvdCompatibilityMode(true);
        (void)writer.setForceMediaToBeClosed(true);
        (void)writer.setForceOverwrite(true);
        (void)writer.setPostgapAlreadyInImage(true);
        (void)writer.setWriteSpeed(writespeed, true);
        {
          // From here a close of the window may cancel the write from the main thread.
          const std::lock_guard lock(burnmutex);
          datawriter = std::move(made);
        }
        auto madeStream = service.openIsoStream(isopath);
        if (failure.note(madeStream.status) && madeStream.value) {
          isostream = std::move(madeStream.value);
          // A close that came before the write began has nothing to cancel yet: skip the write.
          if (!Sender->StopRequested()) {
            const platform::ServiceStatus written = datawriter->write(*isostream);
            // A write cancelled by the close of the window is no failure to report.
            if (!written.cancelled) failure.note(written);
          }
        }
      }
    }
    (void)discrecorder->ejectMedia();
  }
  recording::reportFromWorker(failure, windowclosed);
  Sender->Stop();
}

void TForm1::threadrecTerminate(vcl::TObject*) {
  {
    const std::lock_guard lock(burnmutex);
    discrecorder.reset();
    datawriter.reset();
    isostream.reset();
  }
  jobrunning = false;
  // The window has gone: the program is ending and no control may be touched.
  if (windowclosed) return;

  progresbar.Style = vcl::TProgressBarStyle::pbstNormal;
  resetdevicechoice(3);  // disables Start as well
  image3.Text = kIsoMask;
  recording::resetDetailCaptions(*this);
  cancel3.Enabled = false;
  resetclock();
  TabControl1.Enabled = true;
  browse3.Enabled = true;
  refresh3.Enabled = true;
  erase3.Enabled = true;
  listrecorders();
  if (CheckBox1.Checked) shutdownmachine();
  Close();
}

// The page offers no cancel of its own: closing the window is the burn's cancel.
void TForm1::cancel3Click(vcl::TObject*) {}

}  // namespace faqja1
