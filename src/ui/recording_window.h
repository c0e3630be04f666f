// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The disc page's burn and erase as the main window shows them: the questions a Start asks, which
// control shows what and is enabled when, and the boxes an outcome gets. The jobs themselves are
// recording::BurnSession and recording::EraseSession, which this page observes.
#include <string>

#include "platform/main_thread.h"
#include "platform/outcome.h"
#include "recording/burn_session.h"
#include "recording/erase_session.h"

namespace faqja1 {

class TForm1;

// The application's queue as the jobs reach it. Looked up at every call: once the program has let
// go of its application, a post is dropped and a send does nothing.
class ApplicationThread final : public platform::MainThread {
 public:
  void post(std::function<void()> work) override;
  void send(const std::function<void()>& work) override;
};

class RecordingWindow final : public recording::BurnObserver, public recording::EraseObserver {
 public:
  explicit RecordingWindow(TForm1& form) : form_(form) {}

  // start3: the questions, then the burn.
  void startBurn();
  // The clock, the marquee and the burn's worker.
  void startburn();
  // threadrec's end: the page reset, the shutdown asked for and the program's end.
  void burnEnded();
  // erase3: no question is asked.
  void startErase();
  // erasethread's end: the page reset; the program goes on.
  void eraseEnded();

  [[nodiscard]] bool verifyWanted() override;
  void readBack(std::int64_t sectors, std::int64_t total) override;
  void notVerified(recording::Unverified why) override;
  void burnFinished(const platform::Outcome& outcome) override;
  void eraseFinished(const platform::Outcome& outcome) override;

 private:
  // What the burn's question is asked about: the recorder, the ISO and what its name reaches, and
  // the figures it compares. A Yes holds only while this stays the same.
  struct BurnChoice {
    std::string recorder, image, imageIdentity, imageBytes, freeBytes;
    bool operator==(const BurnChoice&) const = default;
  };
  [[nodiscard]] BurnChoice choiceNow() const;
  // The job's end to the job watch, and a failure's box unless the window has gone.
  void reportEnd(const platform::Outcome& outcome);
  // The disc page's figures back to their zero texts.
  void resetDetailCaptions();

  TForm1& form_;
};

}  // namespace faqja1
