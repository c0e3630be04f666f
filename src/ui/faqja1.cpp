// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/faqja1.h"

#include <initializer_list>
#include <string>

#include "copyengine/outcome_text.h"

namespace faqja1 {

namespace {

void place(vcl::TControl& c, int left, int top, int width, int height) { c.SetBounds(left, top, width, height); }

// With fixed set, AutoSize is off and the label keeps the width given here whatever its text
// becomes. The clock's digits and the image sizes of pages 1 and 3 use this.
void caption(vcl::TStaticText& c, const char* text, int left, int top, int width, int height, bool fixed = false) {
  c.Caption = text;
  c.AutoSize = !fixed;
  place(c, left, top, width, height);
}

void frame(vcl::TRadioGroup& c, const char* text, int left, int top, int width, int height) {
  c.Caption = text;
  place(c, left, top, width, height);
}

// Save As, Start, Cancel and Erase pass false for enabled; Refresh and Browse are usable at once.
void button(vcl::TButton& c, const char* text, int left, int top, int width, int height, bool enabled = true) {
  c.Caption = text;
  c.Enabled = enabled;
  place(c, left, top, width, height);
}

// Read-only, so the user cannot type a path: the text changes only when code sets it.
void fileField(vcl::TEdit& c, const char* text, int left, int top, int width, int height) {
  c.Text = text;
  c.ReadOnly = true;
  place(c, left, top, width, height);
}

void selector(vcl::TComboBox& c, const char* text, int left, int top, int width, int height) {
  c.Text = text;
  place(c, left, top, width, height);
}

}  // namespace

// Builds the window in an order that matters: texts and positions first, then the page lists, then
// the handlers, then the job watch. It ends with all four pages hidden and the clock stopped. The
// callbacks given to copyrunner and the handlers below capture this, so the form must stay at its
// address while a worker can still call them. CopyRunner delivers the callbacks on the main
// thread; for failed, completed and verifyWanted the worker waits until they return.
TForm1::TForm1(vcl::TComponent* owner, platform::Platform platformPorts)
    : vcl::TForm(owner, "Form1"),
      ports(platformPorts),
      copyrunner({.failed =
                      [this](const platform::Outcome& outcome) {
                        const std::string text = copyengine::outcomeText(ports.devices, outcome);
                        // The result is handed over before the box opens, so it does not wait for
                        // the user's OK. The box shows the same text.
                        jobwatch.finished(jobclock::JobResult::Failed, text);
                        vcl::Application->MessageBox(text, vcl::Application->Title, platform::MsgButtons::Ok,
                                                     platform::MsgIcon::Error);
                      },
                  .completed =
                      [this]() {
                        // Comes before the test of windowclosed: the result counts even when no
                        // control may be touched any more.
                        jobwatch.finished(jobclock::JobResult::Succeeded);
                        if (windowclosed) return;
                        // endJob resets the clock too, but it runs only after the worker has
                        // ended, and the worker waits here while the box is open. Without this
                        // call the clock would wait for the user's OK.
                        resetclock();
                        // The box's state is read here, on the main thread, when the job completes.
                        if (!CheckBox1.Checked) {
                          // With the shutdown box ticked no message is shown: endJob asks for the
                          // shutdown after this callback returns, so an open box would hold it up
                          // until someone answered.
                          vcl::Application->MessageBox(kCompleted, vcl::Application->Title, platform::MsgButtons::Ok,
                                                       platform::MsgIcon::Information);
                        }
                      },
                  .progress =
                      [this](std::int64_t figure) {
                        // The figure is in the job's progress units; the scale, set in
                        // CopyRunner::start before the worker starts, turns it into a bar
                        // position. A delivery can still arrive after the window has closed, hence
                        // the test.
                        if (!windowclosed) progresbar.Position = copyrunner.scale.position(figure);
                      },
                  .verifyWanted = [this]() { return !windowclosed && CheckBox2.Checked; }}) {
  Caption = "Sektoro";
  Color = vcl::TColor::clWhite;
  BorderStyle = vcl::TFormBorderStyle::bsSingle;
  Position = vcl::TPosition::poScreenCenter;
  Menu = &MainMenu1;

  // Controls present on every tab.
  TabControl1.Tabs = {"Save Disk/Partition to Image   ", "Save Image to Disk/Partition   ",
                      "Save CD/DVD/BD to ISO Image   ", "Burn ISO Image to CD/DVD/BD"};
  place(TabControl1, 9, 8, 720, 217);
  CheckBox1.Caption = "When complete: Shut down";
  // With the tab control as parent, the position counts from its corner: 9, 172 inside it is 18,
  // 180 on the form, level with the clock's captions at top 180.
  CheckBox1.Parent = &TabControl1;
  place(CheckBox1, 9, 172, 160, 13);
  CheckBox2.Caption = "Verify";
  CheckBox2.Parent = &TabControl1;
  place(CheckBox2, 175, 172, 60, 13);
  place(progresbar, 17, 199, 702, 17);
  // The clock is three fixed two-digit captions 18 pixels apart, at 671, 689 and 707, with the
  // colons between them at 684 and 702.
  caption(ora, "00", 671, 180, 16, 17, true);
  ora.AccessibleName = "Elapsed time";  // the clock has no label of its own
  caption(StaticText7, ":", 684, 180, 8, 17);
  caption(minuti, "00", 689, 180, 16, 17, true);
  caption(StaticText6, ":", 702, 180, 8, 17);
  caption(sekonda, "00", 707, 180, 16, 17, true);
  caption(palidhje, "palidhje", 787, 80, 41, 17);
  // Hidden here because it is in none of the page lists, so the loop that hides the pages'
  // controls does not reach it.
  palidhje.Visible = false;

  // Page 0.
  frame(source0, "Source", 17, 40, 272, 134);
  selector(drive0, kSelectPartition, 25, 62, 177, 21);
  button(refresh0, "Refresh", 208, 60, 75, 25);
  caption(totalsectors0, "Total Sectors:", 24, 91, 71, 17);
  caption(sectors0, kZero11, 93, 91, 70, 17);
  caption(textibps0, "Byte per Sector:", 25, 106, 83, 17);
  caption(bytepersector0, kZero5, 106, 106, 34, 17);
  caption(StaticText3, "Size in Bytes:", 25, 122, 68, 17);
  caption(sizeinbytes0, kZero15, 92, 122, 94, 17);
  caption(tekstm0, "Size in GB:", 25, 138, 54, 17);
  caption(drivesize0, kZero5, 77, 138, 34, 17);
  caption(StaticText1, "Free Space in GB:", 25, 153, 89, 17);
  caption(freespace0, kZero5, 112, 153, 34, 17);
  frame(destination0, "Destination", 295, 40, 423, 103);
  fileField(image0, kImageMask, 300, 62, 331, 21);
  button(saveas0, "Save As...", 637, 60, 75, 25, false);
  button(start0, "Start", 295, 149, 70, 25, false);
  button(cancel0, "Cancel", 371, 149, 70, 25, false);

  // Page 1.
  frame(source1, "Source", 17, 40, 423, 103);
  fileField(image1, kImageMask, 25, 62, 323, 21);
  button(browse1, "Browse...", 354, 60, 75, 25);
  caption(tekstm1, "Size in GB:", 25, 89, 54, 17);
  caption(imagesize1, kZero5, 78, 89, 34, 17, true);
  caption(StaticText5, "Size in Bytes:", 25, 105, 68, 17);
  caption(imagesizebyte1, kZero15, 92, 105, 94, 17);
  // Pages 1 and 3 mirror pages 0 and 2: the wide file frame is on the left, from 17 to 17 + 423 =
  // 440, and the device frame starts 6 pixels further at 446. Both layouts end at 718 (446 + 272
  // here, 295 + 423 there). The pages share the same area, so only one may be visible at a time.
  frame(destination1, "Destination", 446, 40, 272, 134);
  selector(drive1, kSelectPartition, 454, 62, 177, 21);
  button(refresh1, "Refresh", 637, 60, 75, 25);
  caption(totalsectors1, "Total Sectors:", 453, 91, 71, 17);
  caption(sectors1, kZero11, 524, 91, 70, 17);
  caption(textibps1, "Byte per Sector:", 454, 105, 83, 17);
  caption(bytepersector1, kZero5, 535, 105, 34, 17);
  caption(StaticText4, "Size in Bytes:", 454, 121, 68, 17);
  caption(sizeinbytes1, kZero15, 522, 121, 94, 17);
  caption(tekstd1, "Size in GB:", 454, 138, 54, 17);
  caption(drivesize1, kZero5, 510, 138, 34, 17);
  caption(StaticText2, "Free Space in GB:", 454, 153, 89, 17);
  caption(freespace1, kZero5, 542, 153, 34, 17);
  button(start1, "Start", 295, 149, 70, 25, false);
  button(cancel1, "Cancel", 371, 149, 70, 25, false);

  // Page 2.
  frame(source2, "Source", 17, 40, 272, 134);
  selector(drive2, kSelectDisc, 25, 62, 177, 21);
  button(refresh2, "Refresh", 208, 60, 75, 25);
  caption(totalsectors2, "Total Sectors:", 24, 91, 71, 17);
  caption(sectors2, kZero11, 93, 91, 70, 17);
  caption(textibps2, "Byte per Sector:", 25, 106, 83, 17);
  caption(bytepersector2, kZero5, 106, 106, 34, 17);
  caption(StaticText14, "Size in Bytes:", 25, 122, 68, 17);
  caption(sizeinbytes2, kZero15, 92, 122, 94, 17);
  caption(tekstm2, "Size in GB:", 25, 138, 54, 17);
  caption(drivesize2, kZero5, 77, 138, 34, 17);
  frame(destination2, "Destination", 295, 40, 423, 103);
  fileField(image2, kIsoMask, 300, 62, 331, 21);
  button(saveas2, "Save As...", 637, 60, 75, 25, false);
  button(start2, "Start", 295, 149, 70, 25, false);
  button(cancel2, "Cancel", 371, 149, 70, 25, false);

  // Page 3.
  frame(source3, "Source", 17, 40, 423, 103);
  fileField(image3, kIsoMask, 25, 62, 323, 21);
  button(browse3, "Browse...", 354, 60, 75, 25);
  caption(StaticText13, "Size in GB:", 25, 89, 54, 17);
  caption(imagesize3, kZero5, 78, 89, 34, 17, true);
  caption(StaticText22, "Size in Bytes:", 25, 105, 68, 17);
  caption(imagesizebyte3, kZero15, 92, 105, 94, 17);
  frame(destination3, "Destination", 446, 40, 272, 134);
  selector(drive3, kSelectDisc, 454, 62, 177, 21);
  button(refresh3, "Refresh", 637, 60, 75, 25);
  button(erase3, "Erase Disc..", 637, 91, 75, 25, false);
  caption(StaticText12, "Total Sectors:", 453, 91, 71, 17);
  caption(sectors3, kZero11, 524, 91, 70, 17);
  caption(StaticText8, "Total Free Sectors:", 453, 106, 96, 17);
  caption(freesectors3, kZero11, 549, 106, 70, 17);
  caption(StaticText16, "Byte per Sector:", 454, 121, 83, 17);
  // A constant text: drive3Click fills the sector and free space captions but leaves this one.
  // Data discs hold 2048 bytes of user data per sector.
  caption(StaticText17, "2048", 536, 121, 28, 17);
  caption(StaticText20, "Free Space in Bytes:", 454, 137, 103, 17);
  caption(freespacebytes, kZero15, 557, 137, 94, 17);
  caption(StaticText10, "Free Space in GB:", 454, 154, 89, 17);
  caption(freespacegiga, kZero5, 543, 154, 34, 17);
  button(start3, "Start", 295, 149, 70, 25, false);
  button(cancel3, "Cancel", 371, 149, 70, 25, false);

  // Each list names the controls that belong to one tab, labels and frames included. A control
  // added to a page must be added here as well, or the loop below leaves it visible whatever tab
  // is chosen. The check boxes, the progress bar and the clock are left out because they show on
  // every tab.
  pages[0] = {&source0,        &drive0,       &refresh0,     &totalsectors0, &sectors0,   &textibps0,
              &bytepersector0, &StaticText3,  &sizeinbytes0, &tekstm0,       &drivesize0, &StaticText1,
              &freespace0,     &destination0, &image0,       &saveas0,       &start0,     &cancel0};
  pages[1] = {&source1,        &image1,         &browse1,     &tekstm1,      &imagesize1,    &StaticText5,
              &imagesizebyte1, &destination1,   &drive1,      &refresh1,     &totalsectors1, &sectors1,
              &textibps1,      &bytepersector1, &StaticText4, &sizeinbytes1, &tekstd1,       &drivesize1,
              &StaticText2,    &freespace1,     &start1,      &cancel1};
  pages[2] = {&source2,        &drive2,       &refresh2,     &totalsectors2, &sectors2,   &textibps2,
              &bytepersector2, &StaticText14, &sizeinbytes2, &tekstm2,       &drivesize2, &destination2,
              &image2,         &saveas2,      &start2,       &cancel2};
  pages[3] = {&source3,        &image3,       &browse3,       &StaticText13, &imagesize3,   &StaticText22,
              &imagesizebyte3, &destination3, &drive3,        &refresh3,     &erase3,       &StaticText12,
              &sectors3,       &StaticText8,  &freesectors3,  &StaticText16, &StaticText17, &StaticText20,
              &freespacebytes, &StaticText10, &freespacegiga, &start3,       &cancel3};
  // Everything starts hidden, since the four pages lie on top of each other; a page has to be made
  // visible after construction.
  for (auto& page : pages) {
    for (vcl::TControl* c : page) c->Visible = false;
  }
  // The selectors of pages 0 to 2 take a picked row only; drive3 keeps its text field.
  for (vcl::TComboBox* c : {&drive0, &drive1, &drive2}) c->Style = vcl::TComboBoxStyle::csDropDownList;

  // Menu.
  File1.Caption = "File";
  mshele.Caption = "Exit";
  // Exit goes under File, while the two other items are added to the menu bar itself.
  File1.Add(mshele);
  facebook.Caption = "Facebook";
  IZOTI.Caption = "About Sektoro";
  MainMenu1.Add(File1);
  MainMenu1.Add(facebook);
  MainMenu1.Add(IZOTI);

  // Non-visual components.
  Timer1.Enabled = false;
  // In milliseconds: one tick a second once prepareCopy has enabled the timer.
  Timer1.Interval = 1000;
  // Set before the worker can start. Only the ISO save's worker is given a priority here; the
  // others keep their default.
  thread2.Priority = worker::TThreadPriority::tpHigher;

  // Events.
  const auto on = [this](void (TForm1::*handler)(vcl::TObject*)) {
    // Binds a handler to this form. The lambda returned copies the member pointer and this, so it
    // stays usable after the constructor's local helpers are gone.
    return [this, handler](vcl::TObject* sender) { (this->*handler)(sender); };
  };
  const auto onRun = [this](void (TForm1::*handler)(TIdThreadComponent*)) {
    return [this, handler](TIdThreadComponent* sender) { (this->*handler)(sender); };
  };
  const auto onKey = [this](void (TForm1::*handler)(vcl::TObject*, char&)) {
    // The key is passed on by reference, so a change the handler makes to it reaches the control.
    return [this, handler](vcl::TObject* sender, char& key) { (this->*handler)(sender, key); };
  };
  // The handlers are attached only now, after the texts, tabs and selector styles are set, so none
  // of those assignments can call a handler on a half-built window.
  OnCreate = on(&TForm1::FormCreate);
  OnShow = on(&TForm1::FormShow);
  // Written out because FormClose also takes the close action by reference, a signature the
  // helpers above do not cover.
  OnClose = [this](vcl::TObject* sender, vcl::TCloseAction& action) { FormClose(sender, action); };
  mshele.OnClick = on(&TForm1::msheleClick);
  IZOTI.OnClick = on(&TForm1::IZOTIClick);
  TabControl1.OnChange = on(&TForm1::TabControl1Change);
  Timer1.OnTimer = on(&TForm1::Timer1Timer);

  // For the selectors of disks and discs, OnClick copies the figures of the chosen row into the
  // captions, and prepareCopy later parses the sector count and sector size back out of those
  // captions.
  drive0.OnClick = on(&TForm1::drive0Click);
  drive0.OnChange = on(&TForm1::drive0Change);
  drive0.OnKeyPress = onKey(&TForm1::drive0KeyPress);
  refresh0.OnClick = on(&TForm1::refresh0Click);
  image0.OnChange = on(&TForm1::image0Change);
  saveas0.OnClick = on(&TForm1::saveas0Click);
  start0.OnClick = on(&TForm1::start0Click);
  cancel0.OnClick = on(&TForm1::cancel0Clic);

  image1.OnChange = on(&TForm1::image1Change);
  browse1.OnClick = on(&TForm1::browse1Click);
  drive1.OnClick = on(&TForm1::drive1Click);
  drive1.OnChange = on(&TForm1::drive1Change);
  drive1.OnKeyPress = onKey(&TForm1::drive1KeyPress);
  refresh1.OnClick = on(&TForm1::refresh1Click);
  start1.OnClick = on(&TForm1::start1Click);
  cancel1.OnClick = on(&TForm1::cancel1Click);

  drive2.OnClick = on(&TForm1::drive2Click);
  drive2.OnChange = on(&TForm1::drive2Change);
  drive2.OnKeyPress = onKey(&TForm1::drive2KeyPress);
  refresh2.OnClick = on(&TForm1::refresh2Click);
  image2.OnChange = on(&TForm1::image2Change);
  saveas2.OnClick = on(&TForm1::saveas2Click);
  start2.OnClick = on(&TForm1::start2Click);
  cancel2.OnClick = on(&TForm1::cancel2Click);

  image3.OnChange = on(&TForm1::image3Change);
  browse3.OnClick = on(&TForm1::browse3Click);
  // No key handler here, unlike drive0 to drive2. Its text can differ from every row, so
  // drive3Click looks for an exact match and changes no caption when there is none.
  drive3.OnClick = on(&TForm1::drive3Click);
  drive3.OnChange = on(&TForm1::drive3Change);
  refresh3.OnClick = on(&TForm1::refresh3Click);
  erase3.OnClick = on(&TForm1::erase3Click);
  start3.OnClick = on(&TForm1::start3Click);
  cancel3.OnClick = on(&TForm1::cancel3Click);

  // OnRun is called again and again, one piece of the copy each time, until the runner stops or
  // terminates the worker. The end handler then calls copyrunner.end(), which sets the ticket back
  // to 0; without that, running() would stay true and every later copy would be refused.
  thread0.OnRun = onRun(&TForm1::thread0Run);
  thread0.OnTerminate = on(&TForm1::thread0Terminate);
  thread1.OnRun = onRun(&TForm1::thread1Run);
  thread1.OnTerminate = on(&TForm1::thread1Terminate);
  thread2.OnRun = onRun(&TForm1::thread2Run);
  thread2.OnTerminate = on(&TForm1::thread2Terminate);
  threadrec.OnRun = onRun(&TForm1::threadrecRun);
  threadrec.OnTerminate = on(&TForm1::threadrecTerminate);
  erasethread.OnRun = onRun(&TForm1::erasethreadRun);
  erasethread.OnTerminate = on(&TForm1::erasethreadTerminate);

  // Each job from its worker's start to the end of its end handler, however it ends.
  const auto watch = [this](TIdThreadComponent& worker, jobclock::JobKind kind) {
    // The kind is copied into the lambda, so one helper serves all five workers. For a copy,
    // jobwatch.finished comes between these two calls, from the runner's failed or completed
    // callback. A copy ended by Cancel may reach neither, and then ended follows started directly.
    worker.OnStart = [this, kind](vcl::TObject*) { jobwatch.started(kind); };
    worker.OnEnded = [this](vcl::TObject*) { jobwatch.ended(); };
  };
  // The kinds must agree with copypage, which gives thread0 to the save, thread1 to the restore
  // and thread2 to the ISO save.
  watch(thread0, jobclock::JobKind::Save);
  watch(thread1, jobclock::JobKind::Restore);
  watch(thread2, jobclock::JobKind::IsoSave);
  watch(threadrec, jobclock::JobKind::Burn);
  watch(erasethread, jobclock::JobKind::Erase);
}

// The destructor's body runs before any member is destroyed, so the workers, the runner and the
// controls their handlers use still exist during windDown.
TForm1::~TForm1() { windDown(); }

}  // namespace faqja1
