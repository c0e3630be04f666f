// SPDX-License-Identifier: GPL-3.0-or-later
#include "copyengine/copy_runner.h"

#include <utility>

#include "copyengine/copy_core.h"
#include "platform/vcl/forms.h"

namespace copyengine {

CopyRunner::CopyRunner(std::function<std::string(platform::ErrorCode)> systemText, Events events)
    : systemText_(std::move(systemText)), events_(std::move(events)) {}

bool CopyRunner::start(CopyJob prepared, Direction direction, worker::TIdThreadComponent& worker) {
  if (running()) {
    // Never replace the job under a running worker: its handles and buffer are in use.
    closeJob(prepared);
    return false;
  }
  job = std::move(prepared);
  direction_ = direction;
  worker_ = &worker;
  ticket_ = ++lastTicket_;
  mailbox.reset(job.totalsectors, job.sectorbytes);
  worker.Start();
  return true;
}

void CopyRunner::run(worker::TIdThreadComponent& worker) {
  const StepOutcome step = copyStep(job, direction_);
  if (step.kind == StepOutcome::Kind::Failed || step.kind == StepOutcome::Kind::ShortTransfer) {
    // Nothing of this chunk is counted and no success follows.
    const std::string text = step.kind == StepOutcome::Kind::Failed ? systemText_(step.error) : kShortTransfer;
    worker.Terminate();
    vcl::Application->send([this, &text]() {
      if (events_.failed) events_.failed(text);
    });
    return;
  }
  // Progress goes by time and distance; a job's last figure is always asked for.
  if (mailbox.deposit(job.sectorsdone, step.kind == StepOutcome::Kind::Complete)) {
    vcl::Application->post([this]() {
      const std::int32_t figure = mailbox.collect();
      if (events_.progress) events_.progress(figure);
    });
  }
  if (step.kind == StepOutcome::Kind::Continue) return;
  worker.Stop();
  vcl::Application->send([this]() {
    if (events_.completed) events_.completed();
  });
}

void CopyRunner::cancel(std::uint64_t ticket) {
  if (ticket == 0 || ticket != ticket_ || worker_ == nullptr) return;
  worker_->Stop();
}

void CopyRunner::end() {
  closeJob(job);
  worker_ = nullptr;
  ticket_ = 0;
}

}  // namespace copyengine
