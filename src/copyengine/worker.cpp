// The copy workers: one chunk per run call, progress to the main thread, and the job's end.
#include "ui/faqja1.h"

namespace faqja1 {

namespace {

constexpr const char* kTitle = "Sektoro";
// A transfer that came up short without an error of the system's (a device that ended early).
constexpr const char* kShortTransfer = "The device ended before all of its sectors were copied.";

}  // namespace

void TForm1::thread0Run(TIdThreadComponent* Sender) { copychunk(Sender, copyengine::Direction::DeviceToFile); }

void TForm1::thread1Run(TIdThreadComponent* Sender) { copychunk(Sender, copyengine::Direction::FileToDevice); }

void TForm1::thread2Run(TIdThreadComponent* Sender) { copychunk(Sender, copyengine::Direction::DeviceToFile); }

void TForm1::copychunk(TIdThreadComponent* Sender, copyengine::Direction direction) {
  // Progress goes by time; a job's last figure is always asked for.
  const auto report = [this](bool last) {
    if (!progressmailbox.deposit(CopyJob.sectorsdone, last)) return;
    vcl::Application->post([this]() {
      const std::int32_t figure = progressmailbox.collect();
      if (!windowclosed) progresbar.Position = figure;
    });
  };
  const auto fail = [this, Sender](platform::ErrorCode error) {
    // The worker waits for the box; nothing of this chunk is counted and no success follows.
    vcl::Application->send([this, error]() {
      const std::string text = error != platform::kSuccess ? systemmessage(error) : std::string(kShortTransfer);
      vcl::Application->MessageBox(text, kTitle, platform::MsgButtons::Ok, platform::MsgIcon::Error);
    });
    Sender->Terminate();
  };

  const copyengine::StepOutcome step = copyengine::copyNextChunk(CopyJob, direction);
  if (step.kind == copyengine::StepOutcome::Kind::Failed) {
    fail(step.error);
    return;
  }
  report(step.kind == copyengine::StepOutcome::Kind::Complete);
  if (step.kind == copyengine::StepOutcome::Kind::Continue) return;

  // Complete only once the destination holds the data: flushed and closed without an error.
  platform::BlockHandlePtr& destination =
      direction == copyengine::Direction::DeviceToFile ? CopyJob.imagehandle : CopyJob.devicehandle;
  platform::ErrorCode stored = destination->flush();
  const platform::ErrorCode closed = destination->close();
  destination.reset();
  if (stored == platform::kSuccess) stored = closed;
  if (stored != platform::kSuccess) {
    fail(stored);
    return;
  }
  Sender->Stop();
  vcl::Application->send([this]() {
    if (windowclosed) return;
    resetclock();
    // The box's state is read here, on the main thread, when the job completes.
    if (!CheckBox1.Checked) {
      vcl::Application->MessageBox(kCompleted, kTitle, platform::MsgButtons::Ok, platform::MsgIcon::Information);
    }
  });
}

}  // namespace faqja1
