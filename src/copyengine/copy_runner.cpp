// SPDX-License-Identifier: GPL-3.0-or-later
#include "copyengine/copy_runner.h"

#include <utility>

#include "copyengine/copy_core.h"
#include "platform/vcl/forms.h"

namespace copyengine {

CopyRunner::CopyRunner(std::function<std::string(platform::ErrorCode)> systemText, Events events)
    : systemText_(std::move(systemText)), events_(std::move(events)) {}

bool CopyRunner::start(CopyJob prepared, Direction direction, worker::TIdThreadComponent& worker,
                       std::unique_ptr<Verifier> verifier) {
  if (running()) {
    // Never replace the job under a running worker: its handles and buffer are in use.
    closeJob(prepared);
    return false;
  }
  job = std::move(prepared);
  scale = platform::BarScale(job.totalsectors);
  direction_ = direction;
  worker_ = &worker;
  verifier_ = std::move(verifier);
  verifying_ = false;
  ticket_ = ++lastTicket_;
  mailbox.reset(job.totalsectors, job.sectorbytes);
  worker.Start();
  return true;
}

void CopyRunner::run(worker::TIdThreadComponent& worker) {
  if (verifying_) {
    verifyStep(worker);
    return;
  }
  const StepOutcome step = copyStep(job, direction_);
  if (step.kind == StepOutcome::Kind::Failed || step.kind == StepOutcome::Kind::ShortTransfer) {
    // Nothing of this chunk is counted and no success follows.
    fail(worker, step.kind == StepOutcome::Kind::Failed ? systemText_(step.error) : kShortTransfer);
    return;
  }
  // Progress goes by time and distance; a job's last figure is always asked for.
  deliver(job.sectorsdone, step.kind == StepOutcome::Kind::Complete);
  if (step.kind == StepOutcome::Kind::Continue) return;
  if (verifier_) {
    bool wanted = false;
    vcl::Application->send([this, &wanted]() { wanted = events_.verifyWanted && events_.verifyWanted(); });
    if (wanted) {
      verifying_ = true;  // the next calls read back
      return;
    }
  }
  complete(worker);
}

void CopyRunner::complete(worker::TIdThreadComponent& worker) {
  // A destination kept open for a read-back in place is closed only now; its close counts.
  if (const platform::Status closed = finishCopy(job, direction_); !closed.ok()) {
    fail(worker, systemText_(closed));
    return;
  }
  worker.Stop();
  vcl::Application->send([this]() {
    if (events_.completed) events_.completed();
  });
}

void CopyRunner::verifyStep(worker::TIdThreadComponent& worker) {
  const Verifier::Step step = verifier_->step(job, direction_);
  switch (step.kind) {
    case Verifier::Kind::Continue:
      deliver(step.sectors, false);
      return;
    case Verifier::Kind::Failed:
      fail(worker, step.text);
      return;
    case Verifier::Kind::Verified:
      deliver(job.sectorsdone, true);
      complete(worker);
      return;
  }
}

void CopyRunner::deliver(std::int64_t figure, bool last) {
  if (!mailbox.deposit(figure, last)) return;
  vcl::Application->post([this]() {
    const std::int64_t collected = mailbox.collect();
    if (events_.progress) events_.progress(collected);
  });
}

void CopyRunner::fail(worker::TIdThreadComponent& worker, const std::string& text) {
  worker.Terminate();
  vcl::Application->send([this, &text]() {
    if (events_.failed) events_.failed(text);
  });
}

void CopyRunner::cancel(std::uint64_t ticket) {
  if (ticket == 0 || ticket != ticket_ || worker_ == nullptr) return;
  worker_->Stop();
}

void CopyRunner::end() {
  verifier_.reset();
  closeJob(job);
  worker_ = nullptr;
  ticket_ = 0;
}

}  // namespace copyengine
