// SPDX-License-Identifier: GPL-3.0-or-later
// The end handlers of the three copies: close the job, put the page back, stop the clock, and
// shut down when asked. They run on the main thread after the worker's last chunk.
#include <functional>
#include <initializer_list>

#include "ui/faqja1.h"

namespace faqja1 {

namespace {

void endJob(TForm1& form, const std::function<void()>& resetPage, std::initializer_list<vcl::TControl*> enable) {
  // A job ended by Cancel may have a figure no delivery brought: the bar shows it before it resets.
  if (const auto figure = form.progressmailbox.undelivered(); figure && !form.windowclosed) {
    form.progresbar.Position = form.copyrunner.scale.position(*figure);
  }
  form.copyrunner.end();
  if (form.windowclosed) {
    // The window is gone: its controls are left alone.
    form.resetclockunseen();
    form.jobrunning = false;
  } else {
    form.progresbar.Position = 0;
    resetPage();
    form.resetclock();
    form.jobrunning = false;
    form.TabControl1.Enabled = true;
    for (vcl::TControl* control : enable) control->Enabled = true;
  }
  if (form.CheckBox1.Checked) form.shutdownmachine();
}

}  // namespace

void TForm1::thread0Terminate(vcl::TObject*) {
  endJob(*this,
         [this]() {
           resetdevicechoice(0);
           image0.Text = kImageMask;
           for (vcl::TButton* button : {&start0, &saveas0, &cancel0}) button->Enabled = false;
           sectors0.Caption = kZero11;
           sizeinbytes0.Caption = kZero15;
           for (vcl::TStaticText* text : {&bytepersector0, &drivesize0, &freespace0}) text->Caption = kZero5;
         },
         {&refresh0, &saveas0});
}

void TForm1::thread1Terminate(vcl::TObject*) {
  endJob(*this,
         [this]() {
           resetdevicechoice(1);
           image1.Text = kImageMask;
           for (vcl::TButton* button : {&start1, &cancel1}) button->Enabled = false;
           sectors1.Caption = kZero11;
           sizeinbytes1.Caption = kZero15;
           imagesizebyte1.Caption = kZero15;
           for (vcl::TStaticText* text : {&imagesize1, &bytepersector1, &drivesize1, &freespace1})
             text->Caption = kZero5;
         },
         {&browse1, &refresh1});
}

void TForm1::thread2Terminate(vcl::TObject*) {
  endJob(*this,
         [this]() {
           resetdevicechoice(2);
           image2.Text = kIsoMask;
           for (vcl::TButton* button : {&start2, &saveas2, &cancel2}) button->Enabled = false;
           sectors2.Caption = kZero11;
           sizeinbytes2.Caption = kZero15;
           for (vcl::TStaticText* text : {&bytepersector2, &drivesize2}) text->Caption = kZero5;
         },
         {&refresh2, &saveas2});
}

}  // namespace faqja1
