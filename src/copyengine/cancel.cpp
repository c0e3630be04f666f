// Cancel of pages 0 to 2: after Yes the chunk in progress finishes and the job ends.
#include "ui/faqja1.h"

namespace faqja1 {

namespace {

void askToCancel(worker::TIdThreadComponent& worker) {
  const platform::MsgResult answer = vcl::Application->MessageBox(
      "Are you sure to Cancel? (Click Yes to Cancel, click No to Continue)", vcl::Application->Title,
      platform::MsgButtons::YesNoCancel, platform::MsgIcon::Error);
  if (answer == platform::MsgResult::Yes) worker.Stop();
}

}  // namespace

void TForm1::cancel0Clic(vcl::TObject*) { askToCancel(thread0); }

void TForm1::cancel1Click(vcl::TObject*) { askToCancel(thread1); }

void TForm1::cancel2Click(vcl::TObject*) { askToCancel(thread2); }

}  // namespace faqja1
