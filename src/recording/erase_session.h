// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The quick erase of the disc in a recorder, then the disc out. Owns the running erase's request
// and cancel token; reports its end to an observer on the main thread.
#include <memory>
#include <string>

#include "platform/cancel_token.h"
#include "platform/main_thread.h"
#include "platform/outcome.h"
#include "platform/recording.h"

namespace recording {

class EraseObserver {
 public:
  // On the main thread, after the disc has come out and before the erase's thread ends.
  virtual void eraseFinished(const platform::Outcome& outcome) = 0;

 protected:
  ~EraseObserver() = default;
};

class EraseSession {
 public:
  EraseSession(platform::RecordingService& service, platform::MainThread& mainThread, EraseObserver& observer,
               std::string clientName);
  EraseSession(const EraseSession&) = delete;
  EraseSession& operator=(const EraseSession&) = delete;

  // Main thread: the erase of the disc in recorderId, with a fresh cancel.
  void begin(const std::string& recorderId);
  // The erase's thread: erases, ejects and reports the end.
  void run();
  // Main thread, after the erase's thread has ended.
  void end();
  // Main thread: an erase that has not begun does not begin. One under way runs to its end where
  // the service cannot stop it.
  void cancel();

 private:
  platform::RecordingService& service_;
  platform::MainThread& mainThread_;
  EraseObserver& observer_;
  std::string clientName_;

  platform::EraseRequest request_;
  std::unique_ptr<platform::CancelToken> cancel_;
};

}  // namespace recording
