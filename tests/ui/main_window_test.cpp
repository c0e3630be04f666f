// SPDX-License-Identifier: GPL-3.0-or-later
// The main window at start, its tabs, its closing and its wind-down.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "recording/outcome_text.h"
#include "support/form_fixture.h"
#include "support/recorders.h"

namespace {

using namespace std::chrono_literals;

// Drives the real form against the fake shell, devices, recorder service and dialogs in `fake`,
// then reads back control states, worker flags and the calls the fakes logged. Tests set up the
// fakes first and then call `createAndShow()`, so the lists filled at start see them. The closing
// tests put a worker or a burn in progress, call `Close()` or `windDown()`, and check what has
// changed at once and what holds once the workers have ended. `snapshot()` and `visiblePages()`
// split the form's state in two, so a tab switch can change one while the other stays equal.
class MainWindow : public testsupport::FormFixture {
 protected:
  void addMachine() {
    fake.shell.letters['C'] = fake::FakeVolume{"System", 0, platform::kDriveFixed};
    fake.devices.addDevice("\\\\.\\C:", 512, 1 << 30);
    fake.devices.addDevice("\\\\.\\PhysicalDrive0", 512, 500107862016);
    fake.devices.addDevice("\\\\.\\CdRom0", 2048, 4700372992);
  }
  // Gives a worker a run handler that idles until it is stopped, and counts its end.
  void idleWorker(worker::TIdThreadComponent& w, std::atomic<int>& ends) {
    // The handler returns after 1 ms and the worker calls it again, so a stop request takes effect
    // between two calls. `ends` is held by reference and must outlive the worker.
    w.OnRun = [](worker::TIdThreadComponent*) { std::this_thread::sleep_for(1ms); };
    w.OnTerminate = [&ends](vcl::TObject*) { ++ends; };
  }
  // Every text and enabled state of the window, to show that something changed nothing.
  [[nodiscard]] std::vector<std::string> snapshot() const {
    std::vector<std::string> out;
    for (const auto& page : form->pages) {
      for (vcl::TControl* c : page) {
        std::string line = c->Name() + (c->Enabled ? " on " : " off ");
        if (auto* t = dynamic_cast<vcl::TStaticText*>(c)) line += t->Caption.get();
        if (auto* e = dynamic_cast<vcl::TEdit*>(c)) line += e->Text.get();
        if (auto* b = dynamic_cast<vcl::TComboBox*>(c)) line += b->Text.get();
        out.push_back(line);
      }
    }
    for (int flag : {form->drivechosen0, form->imagechosen0, form->drivechosen1, form->imagechosen1, form->drivechosen2,
                     form->imagechosen2, form->discblank3, form->imagechosen3}) {
      out.push_back(std::to_string(flag));
    }
    out.push_back(form->progresbar.Position.get() == 0 ? "bar 0" : "bar moved");
    out.push_back(form->CheckBox1.Checked ? "ticked" : "clear");
    return out;
  }
  [[nodiscard]] std::vector<int> visiblePages() const {
    std::vector<int> shown;
    for (int p = 0; p < 4; ++p) {
      int visible = 0;
      for (vcl::TControl* c : form->pages[static_cast<std::size_t>(p)]) visible += c->Visible ? 1 : 0;
      // A page counts as shown only when all its controls are visible: page 0 needs 18 of 18. With
      // 0 visible it is simply hidden, and any count between, say 7, fails the test and leaves the
      // page out of the result.
      if (visible == static_cast<int>(form->pages[static_cast<std::size_t>(p)].size())) {
        shown.push_back(p);
      } else {
        EXPECT_EQ(visible, 0) << "page " << p << " half shown";
      }
    }
    return shown;
  }
};

TEST_F(MainWindow, AtStartShowsPageZeroFilledWithNothingToStart) {
  addMachine();
  createAndShow();

  EXPECT_TRUE(form->Visible);
  EXPECT_EQ(form->Width.get(), 743);
  EXPECT_EQ(form->Height.get(), 283);
  EXPECT_EQ(form->Caption.get(), "Sektoro");
  EXPECT_EQ(form->TabControl1.TabIndex.get(), 0);
  EXPECT_EQ(form->pages[0].size(), 18u);
  EXPECT_EQ(form->pages[1].size(), 22u);
  EXPECT_EQ(form->pages[2].size(), 16u);
  EXPECT_EQ(form->pages[3].size(), 23u);
  EXPECT_EQ(visiblePages(), std::vector<int>{0});
  EXPECT_FALSE(form->palidhje.Visible);
  // The list type is spelled out so that pointers to different control classes convert to one base
  // pointer; a bare braced list needs them all alike.
  for (vcl::TControl* c : std::initializer_list<vcl::TControl*>{&form->TabControl1, &form->CheckBox1, &form->progresbar,
                                                                &form->ora, &form->minuti, &form->sekonda}) {
    EXPECT_TRUE(c->Visible) << c->Name();
  }

  // Sizes are whole units of 2^30 bytes with the fraction dropped: 500107862016 gives 465.76,
  // shown as 465, and 4700372992 below gives 4.38, shown as 4.
  EXPECT_EQ(form->drive0.Items.all(), (std::vector<std::string>{"C:  System", "PhysicalDrive0   465 GB"}));
  EXPECT_EQ(form->drive1.Items.Count(), 2);
  EXPECT_EQ(form->drive2.Items.all(), std::vector<std::string>{"CdRom0   4 GB"});
  EXPECT_EQ(form->drive0.Text.get(), "Select Partition:");
  EXPECT_EQ(form->drive2.Text.get(), "Select Disc:");

  for (vcl::TButton* b : {&form->saveas0, &form->start0, &form->cancel0, &form->start1, &form->cancel1, &form->saveas2,
                          &form->start2, &form->cancel2, &form->start3, &form->cancel3, &form->erase3}) {
    EXPECT_FALSE(b->Enabled) << b->Name();
  }
  EXPECT_EQ(form->ora.Caption.get() + ":" + form->minuti.Caption.get() + ":" + form->sekonda.Caption.get(), "00:00:00");
  EXPECT_FALSE(form->jobrunning);
  EXPECT_FALSE(form->Timer1.Enabled);
}

TEST_F(MainWindow, SwitchingTabsShowsOnePageAndChangesNothingElse) {
  addMachine();
  createAndShow();
  // Picks and text are entered before the snapshot, so a tab switch that reset a page would have
  // something to lose.
  form->drive0.userPick(1);
  form->image0.Text = "C:\\disk.dskraw";
  form->drive2.userPick(0);
  const std::vector<std::string> before = snapshot();

  // Steps forward, wraps from 3 to 0, jumps back over pages and ends on the starting tab, so pages
  // are also checked when shown a second time.
  for (int tab : {1, 2, 3, 0, 3, 1, 0}) {
    form->TabControl1.userSelect(tab);
    EXPECT_EQ(visiblePages(), std::vector<int>{tab});
    EXPECT_EQ(snapshot(), before) << "after tab " << tab;
  }
}

TEST_F(MainWindow, ExitWithNoJobClosesAtOnce) {
  createAndShow();
  form->mshele.Click();
  EXPECT_FALSE(form->Visible);
  EXPECT_TRUE(fake.application.Terminated());
  EXPECT_TRUE(form->windowclosed);
}

TEST_F(MainWindow, CloseDuringAJobStopsItOnceAndTheNextCloseEndsTheProgram) {
  createAndShow();
  std::atomic<int> ends{0};
  idleWorker(form->thread0, ends);
  form->thread0.Start();
  // The worker is started directly rather than through a start button, so the flag that makes
  // `Close()` treat it as a job is set by hand.
  form->jobrunning = true;

  form->Close();

  EXPECT_TRUE(form->Visible);
  EXPECT_FALSE(fake.application.Terminated());
  // The flag drops within `Close()` itself, without proof that the worker has ended; hence the
  // wait before `ends` is read.
  EXPECT_FALSE(form->jobrunning);
  EXPECT_TRUE(form->thread0.StopRequested());
  // The stop goes to these workers too, although only `thread0` was started.
  EXPECT_TRUE(form->thread1.StopRequested());
  EXPECT_TRUE(form->thread2.StopRequested());
  EXPECT_TRUE(form->threadrec.StopRequested());
  EXPECT_TRUE(fake.dialogs.shown.empty());
  waitForJobEnd();
  EXPECT_EQ(ends, 1);
  // No burn ran: the recorder service saw only the first listing.
  EXPECT_EQ(fake.recording.callLog(), std::vector<std::string>{"listRecorders(Sektoro)"});

  // With `jobrunning` now false, this close goes straight through.
  form->Close();
  EXPECT_FALSE(form->Visible);
  EXPECT_TRUE(fake.application.Terminated());
}

TEST_F(MainWindow, CloseDuringABurnCancelsItsWrite) {
  fake.recording.recorders.push_back(testsupport::recorder("id-a", "E:\\", "V", "P", 1000, 1000));
  fake.recording.recorders[0].writeOutcome = fake::Outcome::Hold;
  createAndShow();
  form->TabControl1.userSelect(3);
  form->drive3.userPick(0);
  form->image3.Text = "/isos/a.iso";
  form->imagesizebyte3.Caption = "2048";
  form->start3.Click();
  // Closing before the write is held would not exercise the cancel, so the test stops here if the
  // burn never gets that far.
  ASSERT_TRUE(fake.recording.waitUntilHeld());

  form->Close();

  EXPECT_TRUE(form->Visible);
  EXPECT_TRUE(form->threadrec.StopRequested());
  waitForJobEnd();
  // The write ended on the cancel: nothing written, no failure reported; the user was told the
  // recorder may take a while to stop.
  EXPECT_TRUE(fake.recording.recorders[0].writtenIsos.empty());
  EXPECT_EQ(fake.dialogs.texts(), std::vector<std::string>{recording::kBurnCancelNote});
}

TEST_F(MainWindow, CloseDuringAnEraseClosesAndItsEndComesAfter) {
  createAndShow();
  std::atomic<bool> release{false};
  std::vector<bool> closedAtEnd;
  form->erasethread.OnRun = [&release](worker::TIdThreadComponent* self) {
    while (!release) std::this_thread::sleep_for(1ms);  // a blocking erase that no stop shortens
    // Without this the worker would call the handler again after the release and never end by
    // itself.
    self->Stop();
  };
  form->erasethread.OnTerminate = [this, &closedAtEnd](vcl::TObject*) { closedAtEnd.push_back(form->windowclosed); };
  form->erasethread.Start();

  form->Close();
  // `release` is still false, so the window has closed while the erase is blocked: `jobrunning`
  // was never set, and `Close()` did not wait.
  EXPECT_FALSE(form->Visible);
  EXPECT_TRUE(fake.application.Terminated());

  // The release must come from another thread, because `windDown()` holds this one until the erase
  // ends. The 20 ms delay lets the wait begin first.
  std::thread releaser([&release]() {
    std::this_thread::sleep_for(20ms);
    release = true;
  });
  form->windDown();
  // A `std::thread` destroyed while joinable ends the program, and the lambda still refers to the
  // local `release`.
  releaser.join();
  EXPECT_FALSE(form->workerActive());
  EXPECT_EQ(closedAtEnd, std::vector<bool>{true});
}

TEST_F(MainWindow, WindDownEndsEveryWorkerAndMarksTheWindowClosedFirst) {
  createAndShow();
  std::atomic<int> ends{0};
  std::vector<bool> closedAtEnd;
  for (auto* w : {&form->thread0, &form->thread1, &form->thread2, &form->threadrec, &form->erasethread}) {
    idleWorker(*w, ends);
    // Replaces the counting handler that `idleWorker` has just set, so it must come after that
    // call; the other way round, `closedAtEnd` would stay empty.
    w->OnTerminate = [this, &ends, &closedAtEnd](vcl::TObject*) {
      ++ends;
      closedAtEnd.push_back(form->windowclosed);
    };
    w->Start();
  }
  // No `Close()` comes before this, so `windDown()` itself has to set `windowclosed`, and before
  // the first worker ends.
  form->windDown();
  EXPECT_FALSE(form->workerActive());
  EXPECT_EQ(ends, 5);
  // Five entries, one for each worker; a flag set too late would leave a false among them.
  EXPECT_EQ(closedAtEnd, std::vector<bool>(5, true));
}

}  // namespace
