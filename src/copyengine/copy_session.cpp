// SPDX-License-Identifier: GPL-3.0-or-later
#include "copyengine/copy_session.h"

#include <memory>
#include <mutex>
#include <utility>

#include "copyengine/copy_core.h"

namespace copyengine {

void CopySession::begin(CopyJob prepared, Direction direction, std::unique_ptr<Verifier> verifier) {
  close();
  job_ = std::move(prepared);
  job_.cancel = std::make_shared<platform::CancelToken>();
  for (const platform::BlockHandlePtr* handle : {&job_.devicehandle, &job_.imagehandle}) {
    if (*handle) (*handle)->cancelOn(job_.cancel);
  }
  {
    const std::lock_guard lock(cancelGuard_);
    cancel_ = job_.cancel;
  }
  direction_ = direction;
  verifier_ = std::move(verifier);
  if (verifier_) verifier_->keepReadBack(job_, direction_);
  verifying_ = false;
  over_ = false;
  outcome_ = platform::Outcome::success();
}

bool CopySession::step(Observer& observer) {
  if (over_) return false;
  if (observer.stopWanted()) return stopped(observer);
  return verifying_ ? verifyPiece(observer) : copyPiece(observer);
}

bool CopySession::stopped(Observer& observer) {
  if (!verifying_) return finish(observer, platform::Outcome::cancelled());
  // The copy completed before its verify was stopped: it is stored, and its close counts.
  const platform::Status closed = finishCopy(job_, direction_);
  return finish(observer, closed.ok() ? platform::Outcome::cancelled() : platform::Outcome::io(closed));
}

void CopySession::cancel() {
  std::shared_ptr<platform::CancelToken> token;
  {
    const std::lock_guard lock(cancelGuard_);
    token = cancel_;
  }
  if (token) token->request();
}

platform::Outcome CopySession::run(Observer& observer) {
  while (step(observer)) {
  }
  return outcome_;
}

bool CopySession::copyPiece(Observer& observer) {
  const StepOutcome step = copyStep(job_, direction_);
  // Nothing of a failed chunk is counted and no success follows.
  if (step.kind == StepOutcome::Kind::Failed) {
    return cancelAsked() ? stopped(observer) : finish(observer, step.failure);
  }
  const bool completed = step.kind == StepOutcome::Kind::Complete;
  observer.progress(job_.progressDone(), completed);
  if (!completed) return true;
  if (verifier_ && observer.verifyWanted()) {
    verifying_ = true;  // the next pieces read back
    return true;
  }
  return complete(observer);
}

bool CopySession::verifyPiece(Observer& observer) {
  const Verifier::Step step = verifier_->step(job_, direction_);
  switch (step.kind) {
    case Verifier::Kind::Continue:
      observer.progress(step.sectors, false);
      return true;
    case Verifier::Kind::Failed:
      return cancelAsked() ? stopped(observer) : finish(observer, step.outcome);
    case Verifier::Kind::Verified:
      observer.progress(job_.sectorsdone, true);
      return complete(observer);
  }
  return finish(observer, platform::Outcome::mismatch(-1));
}

bool CopySession::complete(Observer& observer) {
  // A destination kept open for a read-back in place is closed only now; its close counts.
  const platform::Status closed = finishCopy(job_, direction_);
  if (!closed.ok() && cancelAsked()) return finish(observer, platform::Outcome::cancelled());
  return finish(observer, closed.ok() ? platform::Outcome::success() : platform::Outcome::io(closed));
}

bool CopySession::finish(Observer& observer, platform::Outcome outcome) {
  over_ = true;
  outcome_ = std::move(outcome);
  observer.finished(outcome_);
  return false;
}

void CopySession::close() {
  verifier_.reset();
  closeJob(job_);
  {
    const std::lock_guard lock(cancelGuard_);
    cancel_.reset();
  }
  job_.cancel.reset();
  verifying_ = false;
  over_ = true;
}

}  // namespace copyengine
