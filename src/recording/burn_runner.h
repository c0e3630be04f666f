// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The burn of an ISO file onto the disc in the chosen recorder: the Start of the disc page, one
// blocking burn on threadrec, the disc out, the page reset and the program's end. With Verify
// ticked when the burn has completed, the disc is read back and compared with the ISO file before
// it comes out (a second pass of the progress bar). The runner owns everything of the running
// burn; the only thing another thread touches is its cancel token.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/cancel_token.h"
#include "platform/device_io.h"
#include "platform/hashing.h"
#include "platform/recording.h"
#include "platform/worker/id_thread_component.h"
#include "recording/recording_page.h"

namespace recording {

class BurnRunner {
 public:
  // files and hashing serve the verify: the ISO file read again and both sides hashed.
  BurnRunner(platform::RecordingService& service, platform::DeviceIo& files, platform::Hashing& hashing,
             const RecordingPage& page, RecordingHost& host, worker::TIdThreadComponent& threadrec,
             std::string clientName);
  BurnRunner(const BurnRunner&) = delete;
  BurnRunner& operator=(const BurnRunner&) = delete;

  // Main thread: the Start of the disc page, with its questions.
  void start();
  // Main thread: the clock, the marquee and the worker.
  void startburn();
  // threadrec: one pass burns, verifies when asked, ejects and stops the worker.
  void run(worker::TIdThreadComponent* sender);
  // Main thread, after the worker has ended: the job's end.
  void release();
  // Main thread: the close of the window stops the running burn's write, or keeps it from
  // beginning. Does nothing when no burn runs.
  void cancelWrite();

  // The write speed the service set for the last burn, in sectors per second.
  [[nodiscard]] std::int32_t writespeed() const { return writespeed_; }

 private:
  // What the burn's question is asked about: the recorder, the ISO and what its name reaches, and
  // the figures it compares.
  struct BurnChoice {
    std::string recorder, image, imageIdentity, imageBytes, freeBytes;
    bool operator==(const BurnChoice&) const = default;
  };
  [[nodiscard]] BurnChoice choiceNow() const;
  // Worker: whether Verify is ticked now, read on the main thread.
  bool verifyWanted();
  // Worker: the verify of the completed burn; notice gets what the user is told of a verify that
  // could not be made.
  platform::JobOutcome verify(std::string& notice);
  // Worker: the verify's progress onto the bar, on the main thread.
  void showProgress(std::int64_t sectors, std::int64_t total, bool first);

  platform::RecordingService& service_;
  platform::DeviceIo& files_;
  platform::Hashing& hashing_;
  RecordingPage page_;
  RecordingHost& host_;
  worker::TIdThreadComponent& threadrec_;
  std::string clientName_;

  // Filled on the main thread before the worker starts; read by the worker only.
  platform::BurnRequest request_;
  // One per burn: a cancel meant for an earlier burn never reaches a later one.
  std::unique_ptr<platform::CancelToken> cancel_;
  std::int32_t writespeed_ = 0;  // written by the worker, read after it has ended
  int barShown_ = -1;            // worker: the verify's last position sent to the bar
};

}  // namespace recording
