// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The quick erase of the disc in the chosen recorder, on erasethread; the program goes on.
#include <memory>
#include <string>

#include "platform/cancel_token.h"
#include "platform/recording.h"
#include "platform/worker/id_thread_component.h"
#include "recording/recording_page.h"

namespace recording {

class EraseRunner {
 public:
  EraseRunner(platform::RecordingService& service, const RecordingPage& page, RecordingHost& host,
              worker::TIdThreadComponent& erasethread, std::string clientName);
  EraseRunner(const EraseRunner&) = delete;
  EraseRunner& operator=(const EraseRunner&) = delete;

  // Main thread: the Erase button; no question is asked.
  void start();
  // erasethread: one pass erases, ejects and stops the worker.
  void run(worker::TIdThreadComponent* sender);
  // Main thread, after the worker has ended.
  void release();
  // Main thread, at the program's end: an erase that has not begun does not begin. One under way
  // runs to its end where the service cannot stop it.
  void cancel();

 private:
  platform::RecordingService& service_;
  RecordingPage page_;
  RecordingHost& host_;
  worker::TIdThreadComponent& erasethread_;
  std::string clientName_;

  platform::EraseRequest request_;
  std::unique_ptr<platform::CancelToken> cancel_;
};

}  // namespace recording
