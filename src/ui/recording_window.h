// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window's side of the burn and the erase (recording/recording_page.h): the recorder
// list, the clock, the shutdown, the job flag and the window's end, reached through TForm1.
#include <string>

#include "recording/recording_page.h"

namespace faqja1 {

class TForm1;

class RecordingWindow final : public recording::RecordingHost {
 public:
  explicit RecordingWindow(TForm1& form) : form_(form) {}

  [[nodiscard]] std::string chosenRecorder() const override;
  void listrecorders() override;
  void resetDeviceChoice() override;
  void resetclock() override;
  void shutdownmachine() override;
  void closeWindow() override;
  [[nodiscard]] bool windowClosed() const override;
  [[nodiscard]] bool jobActive() const override;
  void setJobRunning(bool running) override;
  void jobFinished(platform::JobEnd end, const std::string& text) override;

 private:
  TForm1& form_;
};

}  // namespace faqja1
