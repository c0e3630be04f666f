// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/copy_runner.h"

#include <algorithm>
#include <utility>

#include "copyengine/copy_core.h"

namespace faqja1 {

bool CopyRunner::start(copyengine::CopyJob prepared, copyengine::Direction direction,
                       worker::TIdThreadComponent& worker, platform::MainThread& mainThread,
                       std::unique_ptr<copyengine::Verifier> verifier) {
  if (running()) {
    // Never replace the job under a running worker: its handles and buffer are in use.
    copyengine::closeJob(prepared);
    return false;
  }
  // A restore from a compressed image of unknown size counts the file's bytes read instead.
  scale = platform::BarScale(prepared.progressTotal());
  mailbox.reset(prepared.progressTotal(), prepared.sectorbytes);
  readBackFills_ = 0;
  session.begin(std::move(prepared), direction, std::move(verifier));
  worker_ = &worker;
  mainThread_ = &mainThread;
  ticket_ = ++lastTicket_;
  worker.Start();
  return true;
}

void CopyRunner::run() { session.step(*this); }

void CopyRunner::progress(std::int64_t sectors, bool last) {
  const copyengine::CopyJob& job = session.job();
  if (readBackFills_ > 0) {
    // As a share: the product of two disks' sector counts may not fit 64 bits.
    sectors = static_cast<std::int64_t>(static_cast<double>(sectors) / static_cast<double>(readBackFills_) *
                                        static_cast<double>(job.progressTotal()));
  }
  // Progress goes by time and distance; a pass's last figure is always asked for.
  if (!mailbox.deposit(sectors, last)) return;
  mainThread_->post([this]() {
    const std::int64_t collected = mailbox.collect();
    if (events_.progress) events_.progress(collected);
  });
}

bool CopyRunner::verifyWanted() {
  bool wanted = false;
  mainThread_->send([this, &wanted]() { wanted = events_.verifyWanted && events_.verifyWanted(); });
  const copyengine::CopyJob& job = session.job();
  if (wanted && job.storedOfUnknownSize()) readBackFills_ = std::max<std::int64_t>(job.sectorsdone, 1);
  return wanted;
}

void CopyRunner::finished(const platform::Outcome& outcome) {
  // A transfer the cancel ended: the worker's Stop ends the runs, as for any cancel.
  if (outcome.kind == platform::Outcome::Kind::Cancelled) return;
  if (outcome.done()) {
    worker_->Stop();
    mainThread_->send([this]() {
      if (events_.completed) events_.completed();
    });
    return;
  }
  worker_->Terminate();
  mainThread_->send([this, &outcome]() {
    if (events_.failed) events_.failed(outcome);
  });
}

void CopyRunner::cancel(std::uint64_t ticket) {
  if (ticket == 0 || ticket != ticket_ || worker_ == nullptr) return;
  worker_->Stop();
  // The worker may wait on a device that no longer answers: its transfer ends now, not when the
  // device gives up.
  session.cancel();
}

void CopyRunner::end() {
  session.close();
  worker_ = nullptr;
  ticket_ = 0;
}

}  // namespace faqja1
