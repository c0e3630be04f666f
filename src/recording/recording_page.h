// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Module recording: the burn of an ISO file and the erase of a disc, page 3.
//
// Owns, privately, the running burn (BurnRunner: its request, its cancel token, the write speed)
// and the running erase (EraseRunner); the recording service port does the rest.
//
// What the burn and the erase work on: the disc page's controls with the window's shared clock,
// progress bar, tab strip and shutdown box, and the little they ask of the window around them.
// May include: its own folder, platform/vcl, platform/worker and the port headers; neither ui/
// nor another subsystem: the window hands these in (RecordingHost, ui/recording_window.h).
#include <string>

#include "platform/recording.h"
#include "platform/vcl/vcl.h"

namespace recording {

struct RecordingPage {
  vcl::TTabControl& TabControl1;
  vcl::TTimer& Timer1;
  vcl::TProgressBar& progresbar;
  vcl::TCheckBox& CheckBox1;
  vcl::TCheckBox& CheckBox2;  // Verify
  vcl::TComboBox& drive3;
  vcl::TEdit& image3;
  vcl::TButton& browse3;
  vcl::TButton& refresh3;
  vcl::TButton& start3;
  vcl::TButton& erase3;
  vcl::TButton& cancel3;
  vcl::TStaticText& sectors3;
  vcl::TStaticText& freesectors3;
  vcl::TStaticText& freespacebytes;
  vcl::TStaticText& imagesizebyte3;
  vcl::TStaticText& imagesize3;
  vcl::TStaticText& freespacegiga;
};

// The window's side of a recording job: the recorder list, the clock and the shutdown, the job
// flag and the window's end. Every call is made on the main thread.
class RecordingHost {
 public:
  // The unique id of the recorder chosen in drive3; empty when the choice names no row of the
  // current list.
  [[nodiscard]] virtual std::string chosenRecorder() const = 0;
  virtual void listrecorders() = 0;
  // drive3 back to its placeholder; the blank-disc flag cleared, Start and Erase disabled.
  virtual void resetDeviceChoice() = 0;
  virtual void resetclock() = 0;
  virtual void shutdownmachine() = 0;
  virtual void closeWindow() = 0;
  [[nodiscard]] virtual bool windowClosed() const = 0;
  // True while any job of the window runs, its end handler included.
  [[nodiscard]] virtual bool jobActive() const = 0;
  virtual void setJobRunning(bool running) = 0;
  // The job's result, as soon as the worker knows it and before any message about it; text is
  // the service's text for a failure.
  virtual void jobFinished(platform::JobEnd end, const std::string& text) = 0;

 protected:
  ~RecordingHost() = default;
};

}  // namespace recording
