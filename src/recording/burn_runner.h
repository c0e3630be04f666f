// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The burn of an ISO file onto the disc in the chosen recorder: the Start of the disc page, one
// blocking burn on threadrec, the disc out, the page reset and the program's end. The runner owns
// everything of the running burn; the only thing another thread touches is its cancel token.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/cancel_token.h"
#include "platform/recording.h"
#include "platform/worker/id_thread_component.h"
#include "recording/recording_page.h"

namespace recording {

class BurnRunner {
 public:
  BurnRunner(platform::RecordingService& service, const RecordingPage& page, RecordingHost& host,
             worker::TIdThreadComponent& threadrec, std::string clientName);
  BurnRunner(const BurnRunner&) = delete;
  BurnRunner& operator=(const BurnRunner&) = delete;

  // Main thread: the Start of the disc page, with its questions.
  void start();
  // Main thread: the clock, the marquee and the worker.
  void startburn();
  // threadrec: one pass burns, ejects and stops the worker.
  void run(worker::TIdThreadComponent* sender);
  // Main thread, after the worker has ended: the job's end.
  void release();
  // Main thread: the close of the window stops the running burn's write, or keeps it from
  // beginning. Does nothing when no burn runs.
  void cancelWrite();

  // The write speed the service set for the last burn, in sectors per second.
  [[nodiscard]] std::int32_t writespeed() const { return writespeed_; }

 private:
  platform::RecordingService& service_;
  RecordingPage page_;
  RecordingHost& host_;
  worker::TIdThreadComponent& threadrec_;
  std::string clientName_;

  // Filled on the main thread before the worker starts; read by the worker only.
  platform::BurnRequest request_;
  // One per burn: a cancel meant for an earlier burn never reaches a later one.
  std::unique_ptr<platform::CancelToken> cancel_;
  std::int32_t writespeed_ = 0;  // written by the worker, read after it has ended
};

}  // namespace recording
