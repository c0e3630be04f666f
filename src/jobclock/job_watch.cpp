// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobclock/job_watch.h"

#include <utility>

namespace jobclock {

namespace {

const char* nameOf(JobKind kind) {
  switch (kind) {
    case JobKind::Save:
      return "Save Disk/Partition to Image";
    case JobKind::Restore:
      return "Save Image to Disk/Partition";
    case JobKind::IsoSave:
      return "Save CD/DVD/BD to ISO Image";
    case JobKind::Burn:
      return "Burn ISO Image to CD/DVD/BD";
    case JobKind::Erase:
      return "Erase Disc";
  }
  return "Sektoro";
}

}  // namespace

std::string runningReason(JobKind kind) { return std::string(nameOf(kind)) + " is running"; }

platform::DoneSignal::Notice noticeOf(JobKind kind, JobResult result, const std::string& detail) {
  platform::DoneSignal::Notice notice{nameOf(kind), {}, result == JobResult::Succeeded};
  switch (result) {
    case JobResult::Succeeded:
      notice.body = "Completed successfully.";
      break;
    case JobResult::Failed: {
      // The system's texts end with a line break.
      const std::size_t end = detail.find_last_not_of(" \r\n");
      notice.body = end == std::string::npos ? "Failed." : "Failed: " + detail.substr(0, end + 1);
      break;
    }
    case JobResult::Cancelled:
      notice.body = "Cancelled.";
      break;
  }
  return notice;
}

JobWatch::JobWatch(platform::StayAwake* stayAwake, platform::DoneSignal* doneSignal, std::function<bool()> windowActive)
    : stayAwake_(stayAwake), doneSignal_(doneSignal), windowActive_(std::move(windowActive)) {}

void JobWatch::started(JobKind kind) noexcept {
  // One job at a time: a job that never reported its end (its end handler was replaced) lets go
  // of its hold here at the latest.
  hold_.reset();
  kind_ = kind;
  resultKnown_ = false;
  if (stayAwake_ == nullptr) return;
  try {
    hold_ = stayAwake_->hold(runningReason(kind));
  } catch (...) {
    // Staying awake is a service to the user, never a reason for a job not to run.
  }
}

void JobWatch::finished(JobResult result, const std::string& detail) noexcept {
  if (!kind_ || resultKnown_) return;
  resultKnown_ = true;
  // The work is over: a message waiting for its OK does not keep the machine awake.
  hold_.reset();
  if (doneSignal_ == nullptr || (windowActive_ && windowActive_())) return;
  try {
    doneSignal_->jobEnded(noticeOf(*kind_, result, detail));
  } catch (...) {
    // A signal that cannot be given changes nothing of the job.
  }
}

void JobWatch::ended() noexcept {
  finished(JobResult::Cancelled);
  kind_.reset();
  hold_.reset();
}

}  // namespace jobclock
