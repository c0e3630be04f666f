// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Module Faqja1 (ui/): the main window TForm1, its controls, the change rules and their flags, and
// every handler of the window. The subsystems own the jobs' state and do the work: discovery/
// (lists), imagefiles/ (file choice), copyengine/ (the three copies), recording/ (burn and erase),
// jobclock/ (clock and shutdown). Each handler and each name of their state stays here as a
// one-line forward (ui/device_lists.cpp, file_choice.cpp, job_clock.cpp, copy_pages.cpp,
// recording_window.cpp), so the window's names still lead to the behaviour.
//
// May include: the subsystems' headers, platform/vcl, platform/worker and the port headers.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "copyengine/copy_job.h"
#include "copyengine/outcome_text.h"
#include "discovery/device_lists.h"
#include "jobclock/job_clock.h"
#include "jobclock/job_watch.h"
#include "platform/page_texts.h"
#include "platform/platform.h"
#include "platform/vcl/vcl.h"
#include "platform/worker/id_thread_component.h"
#include "platform/worker/job_slot.h"
#include "recording/burn_session.h"
#include "recording/erase_session.h"
#include "ui/copy_page.h"
#include "ui/copy_runner.h"
#include "ui/image_measurer.h"
#include "ui/recording_window.h"

namespace izoti {
class TForm2;
}

namespace faqja1 {

// The recording client name handed to the recording service.
inline constexpr const char* clientname = "Sektoro";

// Placeholders and zero texts, which stand for nothing chosen.
using platform::kImageMask;
using platform::kIsoMask;
using platform::kSelectDisc;
using platform::kSelectPartition;
using platform::kZero11;
using platform::kZero15;
using platform::kZero5;
inline constexpr const char* kCompleted = copyengine::kCopyCompleted;
// A restore's Start while Browse still measures its image.
inline constexpr const char* kStillMeasuring = "Sektoro is still measuring the image. Press Start once its size shows.";

class TForm1 : public vcl::TForm, public worker::JobSlot {
 public:
  using TIdThreadComponent = worker::TIdThreadComponent;

  TForm1(vcl::TComponent* owner, platform::Platform ports);
  ~TForm1() override;

  platform::Platform ports;
  izoti::TForm2* Form2 = nullptr;  // the About window, set by the program's entry

  // --- Controls present on every tab.
  vcl::TTabControl TabControl1{this, "TabControl1"};
  vcl::TCheckBox CheckBox1{this, "CheckBox1"};
  vcl::TCheckBox CheckBox2{this, "CheckBox2"};  // "Verify": the copies and the burn read back what they wrote
  vcl::TProgressBar progresbar{this, "progresbar"};
  vcl::TStaticText ora{this, "ora"};
  vcl::TStaticText StaticText7{this, "StaticText7"};
  vcl::TStaticText minuti{this, "minuti"};
  vcl::TStaticText StaticText6{this, "StaticText6"};
  vcl::TStaticText sekonda{this, "sekonda"};
  vcl::TStaticText palidhje{this, "palidhje"};

  // --- Page 0: a volume or disk saved to an image file.
  vcl::TRadioGroup source0{this, "source0"};
  vcl::TComboBox drive0{this, "drive0"};
  vcl::TButton refresh0{this, "refresh0"};
  vcl::TStaticText totalsectors0{this, "totalsectors0"};
  vcl::TStaticText sectors0{this, "sectors0"};
  vcl::TStaticText textibps0{this, "textibps0"};
  vcl::TStaticText bytepersector0{this, "bytepersector0"};
  vcl::TStaticText StaticText3{this, "StaticText3"};
  vcl::TStaticText sizeinbytes0{this, "sizeinbytes0"};
  vcl::TStaticText tekstm0{this, "tekstm0"};
  vcl::TStaticText drivesize0{this, "drivesize0"};
  vcl::TStaticText StaticText1{this, "StaticText1"};
  vcl::TStaticText freespace0{this, "freespace0"};
  vcl::TRadioGroup destination0{this, "destination0"};
  vcl::TEdit image0{this, "image0"};
  vcl::TButton saveas0{this, "saveas0"};
  vcl::TButton start0{this, "start0"};
  vcl::TButton cancel0{this, "cancel0"};

  // --- Page 1: an image file written to a volume or disk.
  vcl::TRadioGroup source1{this, "source1"};
  vcl::TEdit image1{this, "image1"};
  vcl::TButton browse1{this, "browse1"};
  vcl::TStaticText tekstm1{this, "tekstm1"};
  vcl::TStaticText imagesize1{this, "imagesize1"};
  vcl::TStaticText StaticText5{this, "StaticText5"};
  vcl::TStaticText imagesizebyte1{this, "imagesizebyte1"};
  vcl::TRadioGroup destination1{this, "destination1"};
  vcl::TComboBox drive1{this, "drive1"};
  vcl::TButton refresh1{this, "refresh1"};
  vcl::TStaticText totalsectors1{this, "totalsectors1"};
  vcl::TStaticText sectors1{this, "sectors1"};
  vcl::TStaticText textibps1{this, "textibps1"};
  vcl::TStaticText bytepersector1{this, "bytepersector1"};
  vcl::TStaticText StaticText4{this, "StaticText4"};
  vcl::TStaticText sizeinbytes1{this, "sizeinbytes1"};
  vcl::TStaticText tekstd1{this, "tekstd1"};
  vcl::TStaticText drivesize1{this, "drivesize1"};
  vcl::TStaticText StaticText2{this, "StaticText2"};
  vcl::TStaticText freespace1{this, "freespace1"};
  vcl::TButton start1{this, "start1"};
  vcl::TButton cancel1{this, "cancel1"};

  // --- Page 2: an optical disc saved to an ISO file.
  vcl::TRadioGroup source2{this, "source2"};
  vcl::TComboBox drive2{this, "drive2"};
  vcl::TButton refresh2{this, "refresh2"};
  vcl::TStaticText totalsectors2{this, "totalsectors2"};
  vcl::TStaticText sectors2{this, "sectors2"};
  vcl::TStaticText textibps2{this, "textibps2"};
  vcl::TStaticText bytepersector2{this, "bytepersector2"};
  vcl::TStaticText StaticText14{this, "StaticText14"};
  vcl::TStaticText sizeinbytes2{this, "sizeinbytes2"};
  vcl::TStaticText tekstm2{this, "tekstm2"};
  vcl::TStaticText drivesize2{this, "drivesize2"};
  vcl::TRadioGroup destination2{this, "destination2"};
  vcl::TEdit image2{this, "image2"};
  vcl::TButton saveas2{this, "saveas2"};
  vcl::TButton start2{this, "start2"};
  vcl::TButton cancel2{this, "cancel2"};

  // --- Page 3: an ISO file burnt to a disc, and the erase.
  vcl::TRadioGroup source3{this, "source3"};
  vcl::TEdit image3{this, "image3"};
  vcl::TButton browse3{this, "browse3"};
  vcl::TStaticText StaticText13{this, "StaticText13"};
  vcl::TStaticText imagesize3{this, "imagesize3"};
  vcl::TStaticText StaticText22{this, "StaticText22"};
  vcl::TStaticText imagesizebyte3{this, "imagesizebyte3"};
  vcl::TRadioGroup destination3{this, "destination3"};
  vcl::TComboBox drive3{this, "drive3"};
  vcl::TButton refresh3{this, "refresh3"};
  vcl::TButton erase3{this, "erase3"};
  vcl::TStaticText StaticText12{this, "StaticText12"};
  vcl::TStaticText sectors3{this, "sectors3"};
  vcl::TStaticText StaticText8{this, "StaticText8"};
  vcl::TStaticText freesectors3{this, "freesectors3"};
  vcl::TStaticText StaticText16{this, "StaticText16"};
  vcl::TStaticText StaticText17{this, "StaticText17"};
  vcl::TStaticText StaticText20{this, "StaticText20"};
  vcl::TStaticText freespacebytes{this, "freespacebytes"};
  vcl::TStaticText StaticText10{this, "StaticText10"};
  vcl::TStaticText freespacegiga{this, "freespacegiga"};
  vcl::TButton start3{this, "start3"};
  vcl::TButton cancel3{this, "cancel3"};

  // --- Menu.
  vcl::TMainMenu MainMenu1{this, "MainMenu1"};
  vcl::TMenuItem File1{this, "File1"};
  vcl::TMenuItem mshele{this, "mshele"};
  vcl::TMenuItem facebook{this, "facebook"};
  std::vector<std::unique_ptr<vcl::TMenuItem>> linkitems;  // the nine link entries
  vcl::TMenuItem IZOTI{this, "IZOTI"};

  // --- Non-visual components.
  vcl::TSaveDialog SaveDialog1{this, "SaveDialog1"};
  vcl::TSaveDialog SaveDialog2{this, "SaveDialog2"};
  vcl::TOpenDialog OpenDialog1{this, "OpenDialog1"};
  vcl::TTimer Timer1{this, "Timer1"};
  TIdThreadComponent thread0{this, "thread0"};
  TIdThreadComponent thread1{this, "thread1"};
  TIdThreadComponent thread2{this, "thread2"};
  TIdThreadComponent erasethread{this, "erasethread"};
  TIdThreadComponent threadrec{this, "threadrec"};
  TIdThreadComponent kohathread{this, "kohathread"};

  // The controls of each page, shown when its tab is selected.
  std::array<std::vector<vcl::TControl*>, 4> pages;

  // --- State of the module.
  bool jobrunning = false;
  int drivechosen0 = 0, imagechosen0 = 0;
  int drivechosen1 = 0, imagechosen1 = 0;
  int drivechosen2 = 0, imagechosen2 = 0;
  int discblank3 = 0, imagechosen3 = 0;

  // The device lists (discovery/) own their rows and figures; the names below read them.
  discovery::DiskList disks{ports.devices, ports.shell};
  discovery::DiscList discs{ports.devices};
  discovery::RecorderList recorders{ports.recording, clientname};
  const std::vector<discovery::DiskEntry>& disklist = disks.entries();
  const int& diskcount = disks.count();
  const std::vector<discovery::DiscEntry>& disclist = discs.entries();
  const int& disccount = discs.count();
  const std::vector<discovery::RecorderEntry>& recorderlist = recorders.entries();
  const int& recordercount = recorders.count();
  const int& recorderindex = recorders.index();

  // The copies of pages 0 to 2 and the running one's job.
  CopyRunner copyrunner;
  copyengine::CopyJob& CopyJob = copyrunner.session.job();
  copyengine::ProgressMailbox& progressmailbox = copyrunner.mailbox;

  // Every job's life beyond the window: the machine kept awake, a signal at its end.
  jobclock::JobWatch jobwatch{ports.stayAwake, ports.doneSignal, [this]() -> bool { return Active; }};

  // The elapsed-time clock (jobclock/) owns its counters; the names below read them.
  jobclock::JobClock elapsedclock;
  const std::int32_t& elapsedseconds = elapsedclock.seconds();
  const std::int32_t& elapsedminutes = elapsedclock.minutes();
  const std::int32_t& elapsedhours = elapsedclock.hours();

  // --- Recording (recording/): the burn and the erase own their jobs, and the disc page
  // (ui/recording_window.h) observes them; the handlers below forward to it, and the close of the
  // window cancels the burn's write through burnjob.cancelWrite().
  ApplicationThread mainthread;
  RecordingWindow recordingwindow{*this};
  recording::BurnSession burnjob{ports.recording, ports.devices,   ports.hashing,
                                 mainthread,      recordingwindow, clientname};
  recording::EraseSession erasejob{ports.recording, mainthread, recordingwindow, clientname};
  // The write speed the last burn ran at, in sectors per second.
  [[nodiscard]] std::int32_t writespeed() const { return burnjob.writespeed(); }

  // True once the window has closed: end handlers that run later touch no control.
  bool windowclosed = false;

  // Browse's measure of the image to restore (page 1), off the main thread.
  ImageMeasurer imagemeasurer{ports.devices, mainthread};

  // --- Application shell (ui/).
  void FormCreate(vcl::TObject* Sender);
  void FormShow(vcl::TObject* Sender);
  void FormClose(vcl::TObject* Sender, vcl::TCloseAction& Action);
  void msheleClick(vcl::TObject* Sender);
  void IZOTIClick(vcl::TObject* Sender);
  void TabControl1Change(vcl::TObject* Sender);
  void drive0KeyPress(vcl::TObject* Sender, char& Key);
  void drive1KeyPress(vcl::TObject* Sender, char& Key);
  void drive2KeyPress(vcl::TObject* Sender, char& Key);
  void drive0Change(vcl::TObject* Sender);
  void image0Change(vcl::TObject* Sender);
  void drive1Change(vcl::TObject* Sender);
  void image1Change(vcl::TObject* Sender);
  void drive2Change(vcl::TObject* Sender);
  void image2Change(vcl::TObject* Sender);
  void drive3Change(vcl::TObject* Sender);
  void image3Change(vcl::TObject* Sender);
  // Stops every worker and serves the main thread until all have ended (the program's end).
  void windDown();
  // Puts the selector of page 0..3 back to its placeholder and clears the page's device flag
  // (discblank3 on page 3). What needs a chosen device is disabled with it: Start, and Save As
  // (pages 0, 2) or Erase (page 3), as at start.
  void resetdevicechoice(int page);
  // True while any worker of the window runs (its end handler included): the change rules then
  // enable nothing, so a pick during a job cannot offer a second job.
  [[nodiscard]] bool workerActive() const;
  [[nodiscard]] bool jobActive() const override { return jobrunning || workerActive(); }

  // --- Device discovery (discovery/).
  void listpartitions();
  void listphysicaldrives();
  void listcdroms();
  void listrecorders();
  void refresh0Click(vcl::TObject* Sender);
  void refresh1Click(vcl::TObject* Sender);
  void refresh2Click(vcl::TObject* Sender);
  void refresh3Click(vcl::TObject* Sender);
  void drive0Click(vcl::TObject* Sender);
  void drive1Click(vcl::TObject* Sender);
  void drive2Click(vcl::TObject* Sender);
  void drive3Click(vcl::TObject* Sender);

  // --- Image files (imagefiles/).
  void saveas0Click(vcl::TObject* Sender);
  void saveas2Click(vcl::TObject* Sender);
  void browse1Click(vcl::TObject* Sender);
  void browse3Click(vcl::TObject* Sender);
  std::string systemmessage(platform::ErrorCode code);

  // --- Sector copies (copyengine/).
  void start0Click(vcl::TObject* Sender);
  void start1Click(vcl::TObject* Sender);
  void start2Click(vcl::TObject* Sender);
  void thread0Run(TIdThreadComponent* Sender);
  void thread1Run(TIdThreadComponent* Sender);
  void thread2Run(TIdThreadComponent* Sender);
  void thread0Terminate(vcl::TObject* Sender);
  void thread1Terminate(vcl::TObject* Sender);
  void thread2Terminate(vcl::TObject* Sender);
  void cancel0Clic(vcl::TObject* Sender);
  void cancel1Click(vcl::TObject* Sender);
  void cancel2Click(vcl::TObject* Sender);
  // Each fills CopyJob and starts its worker; false when the job did not start (a figure did not
  // parse, or the device or file did not open: the system's text has been shown and nothing
  // stays open).
  bool preparesave();
  bool preparerestore();
  bool prepareisosave();
  // What pages 0 to 2 hand the copy engine.
  [[nodiscard]] CopyWindow copywindow();
  [[nodiscard]] CopyPage copypage(int page);

  // --- Recording (recording/).
  void start3Click(vcl::TObject* Sender);
  void startburn();
  void threadrecRun(TIdThreadComponent* Sender);
  void threadrecTerminate(vcl::TObject* Sender);
  void cancel3Click(vcl::TObject* Sender);
  void erase3Click(vcl::TObject* Sender);
  void erasethreadRun(TIdThreadComponent* Sender);
  void erasethreadTerminate(vcl::TObject* Sender);

  // --- Clock and shutdown (jobclock/).
  void Timer1Timer(vcl::TObject* Sender);
  void resetclock();
  // As resetclock, for a window that has closed: its captions are left alone.
  void resetclockunseen();
  void shutdownmachine();
};

}  // namespace faqja1
