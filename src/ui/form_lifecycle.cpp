// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up, the first showing, the menu entries and closing of the main window.
#include <initializer_list>

#include "recording/outcome_text.h"
#include "ui/faqja1.h"
#include "ui/izoti.h"
#include "ui/links.h"

namespace faqja1 {

void TForm1::FormCreate(vcl::TObject*) {
  Width = 743;
  Height = 283;
  // Single border and one menu line inside the outer size.
  ClientWidth = 737;
  ClientHeight = 235;
  for (vcl::TControl* c : pages[0]) c->Visible = true;
  TabControl1.TabIndex = 0;
  ui::buildLinkMenu(this, facebook, linkitems, ports.shell);
}

void TForm1::FormShow(vcl::TObject*) {
  disks.restart();
  listpartitions();
  listcdroms();
  listrecorders();
}

void TForm1::FormClose(vcl::TObject*, vcl::TCloseAction& Action) {
  if (!jobrunning) {
    // A measure still running shows nothing once the window has gone.
    imagemeasurer.cancel();
    // The window goes: end handlers of workers still running (an erase) must leave it alone.
    windowclosed = true;
    return;
  }
  // A job runs: this request only stops it; the job ends through its end handler.
  Action = vcl::TCloseAction::caNone;
  thread0.Stop();
  thread1.Stop();
  thread2.Stop();
  copyrunner.session.cancel();  // a copy that waits on a device that no longer answers ends now
  const bool burning = burnjob.writing();
  burnjob.cancelWrite();
  threadrec.Stop();
  jobrunning = false;
  // The window stays until the recorder has stopped, which the user is told may take a while.
  if (burning) {
    vcl::Application->MessageBox(recording::kBurnCancelNote, vcl::Application->Title, platform::MsgButtons::Ok,
                                 platform::MsgIcon::Information);
  }
}

void TForm1::msheleClick(vcl::TObject*) { Close(); }

void TForm1::IZOTIClick(vcl::TObject*) {
  // Show() brings an already shown window to the front.
  if (Form2 != nullptr) Form2->Show();
}

bool TForm1::workerActive() const {
  return thread0.Active() || thread1.Active() || thread2.Active() || threadrec.Active() || erasethread.Active() ||
         kohathread.Active();
}

void TForm1::windDown() {
  windowclosed = true;
  for (TIdThreadComponent* w : {&thread0, &thread1, &thread2, &threadrec, &erasethread, &kohathread}) w->Stop();
  copyrunner.session.cancel();
  burnjob.cancelWrite();
  erasejob.cancel();
  // A worker hands its end handler to the main thread and waits for it: keep serving the queue
  // until every one has ended (an erase under way may not stop, so this waits for it).
  vcl::TApplication* app = vcl::Application;
  if (app != nullptr && app->isMainThread()) app->waitUntil([this]() { return !workerActive(); });
}

}  // namespace faqja1
