// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What goes with every job for its whole life: the machine kept awake from its start to its end,
// and a signal when it ends while the user works in another window. Neither changes anything the
// window shows. Every call is made on the main thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/done_signal.h"
#include "platform/stay_awake.h"

namespace jobclock {

enum class JobKind { Save, Restore, IsoSave, Burn, Erase };
enum class JobResult { Succeeded, Failed, Cancelled };

class JobWatch {
 public:
  // windowActive tells whether the user works in the window. A port the platform does not offer
  // (null) leaves its part out.
  JobWatch(platform::StayAwake* stayAwake, platform::DoneSignal* doneSignal, std::function<bool()> windowActive);

  // The job's worker starts: the machine stays awake from now on.
  void started(JobKind kind) noexcept;
  // The running job's result is known, before any message about it is shown: the machine may sleep
  // again, and the result is signalled when the window is not active. detail says why a job failed (may be empty). The
  // first result of a job is the one that counts; nothing happens when no job runs.
  void finished(JobResult result, const std::string& detail = {}) noexcept;
  // The job's end handler has run: a job that ended without a result was stopped (Cancel, or a
  // close of the window) and is signalled as cancelled; the machine may sleep again.
  void ended() noexcept;

  [[nodiscard]] bool running() const { return kind_.has_value(); }

 private:
  platform::StayAwake* stayAwake_;
  platform::DoneSignal* doneSignal_;
  std::function<bool()> windowActive_;
  std::optional<JobKind> kind_;
  bool resultKnown_ = false;
  std::unique_ptr<platform::StayAwake::Hold> hold_;
};

// What the system lists as the reason it may not sleep while the job runs.
std::string runningReason(JobKind kind);

// The notice a job's end gives: the job's name as its tab shows it, and how it ended.
platform::DoneSignal::Notice noticeOf(JobKind kind, JobResult result, const std::string& detail);

}  // namespace jobclock
