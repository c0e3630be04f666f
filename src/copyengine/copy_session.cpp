// SPDX-License-Identifier: GPL-3.0-or-later
#include "copyengine/copy_session.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <mutex>
#include <utility>

#include "copyengine/copy_core.h"
#include "copyengine/rescue_mapfile.h"

namespace copyengine {

namespace {

// Bytes as the end text counts them: in the largest binary unit that keeps a whole number.
std::string byteCount(std::uint64_t bytes) {
  constexpr std::array<const char*, 5> kUnits{"bytes", "KiB", "MiB", "GiB", "TiB"};
  std::size_t unit = 0;
  double value = static_cast<double>(bytes);
  while (value >= 1024 && unit + 1 < kUnits.size()) {
    value /= 1024;
    ++unit;
  }
  std::array<char, 32> text{};
  if (unit == 0 || value == static_cast<double>(static_cast<std::uint64_t>(value))) {
    std::snprintf(text.data(), text.size(), "%llu %s", static_cast<unsigned long long>(value), kUnits[unit]);
  } else {
    std::snprintf(text.data(), text.size(), "%.1f %s", value, kUnits[unit]);
  }
  return text.data();
}

}  // namespace

std::string incompleteText(const RescueSummary& summary, const std::string& mapPath) {
  return "The image is incomplete: " + byteCount(summary.unread) + " in " + std::to_string(summary.unreadAreas) +
         (summary.unreadAreas == 1 ? " area" : " areas") + " could not be read. Their places are in " + mapPath + ".";
}

void CopySession::begin(CopyJob prepared, Direction direction, std::unique_ptr<Verifier> verifier,
                        std::optional<RescuePlan> rescue) {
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
  if (rescue) {
    RescueSettings settings;
    settings.sectorBytes = static_cast<std::uint32_t>(job_.sectorbytes);
    settings.clusterBytes = static_cast<std::uint64_t>(job_.chunkbytes());
    settings.retries = rescue->retries;
    rescue_.emplace(rescue->map, settings);
    plan_ = std::move(rescue);
    mapSaved_ = std::chrono::steady_clock::now();
  }
  if (verifier_) verifier_->keepReadBack(job_, direction_);
  verifying_ = false;
  over_ = false;
  outcome_ = platform::Outcome::success();
}

bool CopySession::step(Observer& observer) {
  if (over_) return false;
  if (observer.stopWanted()) return stopped(observer);
  if (verifying_) return verifyPiece(observer);
  return rescue_ ? rescuePiece(observer) : copyPiece(observer);
}

bool CopySession::stopped(Observer& observer) {
  if (rescue_ && !verifying_) {
    // Cancel leaves a map that resumes; one that could not be written is what is reported.
    const platform::Status saved = saveMap();
    return finish(observer, saved.ok() ? platform::Outcome::cancelled() : platform::Outcome::io(saved));
  }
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

bool CopySession::rescuePiece(Observer& observer) {
  const RescuePasses::Step step = rescue_->step(job_);
  const RescueSummary summary = rescue_->summary();
  const auto sectorbytes = static_cast<std::uint64_t>(job_.sectorbytes);
  job_.sectorsdone = static_cast<std::int64_t>(summary.rescued / sectorbytes);
  if (step.kind == RescuePasses::Step::Kind::Failed) {
    if (cancelAsked()) return stopped(observer);
    // The image or the source failed for good: what is known is kept for the next attempt.
    static_cast<void>(saveMap());
    return finish(observer, step.failure);
  }
  const bool last = step.kind == RescuePasses::Step::Kind::Finished;
  observer.rescued(summary);
  observer.progress(job_.sectorsdone, last);
  if (last) return rescueEnd(observer);
  if (std::chrono::steady_clock::now() - mapSaved_ >= plan_->saveEvery) {
    if (const platform::Status saved = saveMap(); !saved.ok()) return finish(observer, platform::Outcome::io(saved));
  }
  return true;
}

bool CopySession::rescueEnd(Observer& observer) {
  const RescueMap& map = rescue_->map();
  // The image is as long as the source even where its last sector did not read: a zero sector
  // there (a hole in a sparse image) sets its length.
  const auto sectorbytes = static_cast<std::uint64_t>(job_.sectorbytes);
  if (map.size() >= sectorbytes && map.statusAt(map.size() - 1) != AreaStatus::Finished) {
    std::fill_n(job_.chunkbuffer.data(), sectorbytes, std::uint8_t{0});
    const std::uint64_t lastSector = map.size() - sectorbytes;
    const platform::Result<std::size_t> wrote =
        job_.imagehandle->writeAt(lastSector, job_.chunkbuffer.data(), static_cast<std::size_t>(sectorbytes));
    if (!wrote.ok() || wrote.value != sectorbytes) {
      static_cast<void>(saveMap());
      return finish(observer, wrote.ok() ? platform::Outcome::shortTransfer() : platform::Outcome::io(wrote.error));
    }
  }
  if (const platform::Status saved = saveMap(); !saved.ok()) return finish(observer, platform::Outcome::io(saved));
  if (!map.complete()) {
    const platform::Status closed = job_.imagehandle->close();
    job_.imagehandle.reset();
    if (!closed.ok()) return finish(observer, platform::Outcome::io(closed));
    return finish(observer, platform::Outcome::incomplete(incompleteText(rescue_->summary(), plan_->mapPath)));
  }
  return complete(observer);
}

platform::Status CopySession::saveMap() {
  if (!rescue_ || plan_->devices == nullptr) return platform::kSuccess;
  mapSaved_ = std::chrono::steady_clock::now();
  // The map never calls finished what the image does not hold yet: the image is stored first, and
  // where it cannot be, the map written last stays.
  if (job_.imagehandle) {
    if (const platform::Status stored = job_.imagehandle->flush(); !stored.ok()) return stored;
  }
  const RescueSummary summary = rescue_->summary();
  const std::string heading = "Rescue map written by Sektoro; GNU ddrescue reads it.\n" +
                              std::to_string(summary.rescued) + " of " + std::to_string(summary.size) + " bytes read.";
  return plan_->devices->replaceFile(plan_->mapPath, mapfileText(rescue_->map(), heading));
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
  rescue_.reset();
  plan_.reset();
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
