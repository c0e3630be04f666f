// SPDX-License-Identifier: GPL-3.0-or-later
#include "recording/burn_session.h"

#include <utility>

#include "platform/bar_scale.h"
#include "recording/disc_check.h"
#include "recording/service_outcome.h"

namespace recording {

BurnQuestion questionBeforeBurn(bool discChosen, std::int64_t imageBytes, std::int64_t freeBytes) {
  if (!discChosen) return BurnQuestion::SelectDisc;
  return imageBytes > freeBytes ? BurnQuestion::SourceBigger : BurnQuestion::None;
}

BurnSession::BurnSession(platform::RecordingService& service, platform::DeviceIo& files, platform::Hashing& hashing,
                         platform::MainThread& mainThread, BurnObserver& observer, std::string clientName)
    : service_(service),
      files_(files),
      hashing_(hashing),
      mainThread_(mainThread),
      observer_(observer),
      clientName_(std::move(clientName)) {}

void BurnSession::begin(const std::string& recorderId, const std::string& isoPath, bool verifyTicked) {
  request_ = {recorderId, isoPath, clientName_, service_.verifiesWhileWriting() && verifyTicked};
  barShown_ = -1;
  cancel_ = std::make_unique<platform::CancelToken>();
}

void BurnSession::run() {
  writing_ = true;
  const platform::JobOutcome burnt = service_.burn(request_, *cancel_);
  writing_ = false;
  writespeed_ = burnt.writeSpeed;
  platform::Outcome outcome = outcomeOf(burnt);
  Unverified unverified = Unverified::No;
  if (outcome.done() && verifyWanted()) outcome = verify(unverified);
  // The disc comes out whatever became of the burn; the eject's own result changes nothing.
  (void)service_.eject(request_.recorderId, request_.clientName);
  if (unverified != Unverified::No) mainThread_.send([this, unverified]() { observer_.notVerified(unverified); });
  mainThread_.send([this, &outcome]() { observer_.burnFinished(outcome); });
}

void BurnSession::end() { cancel_.reset(); }

void BurnSession::cancelWrite() {
  if (cancel_) cancel_->request();
}

bool BurnSession::verifyWanted() {
  bool wanted = false;
  mainThread_.send([this, &wanted]() { wanted = observer_.verifyWanted(); });
  return wanted;
}

platform::Outcome BurnSession::verify(Unverified& unverified) {
  if (service_.verifiesWhileWriting()) {
    // The service compared the disc during the write, or was not asked to.
    if (!request_.verify) unverified = Unverified::TickedTooLate;
    return platform::Outcome::success();
  }
  DiscCheck check(service_, files_, hashing_, request_);
  bool first = true;
  // A cancel during the read-back ends the burn as a cancelled one.
  DiscVerdict verdict = runDiscCheck(check, *cancel_, [this, &first](std::int64_t sectors, std::int64_t total) {
    showProgress(sectors, total, first);
    first = false;
  });
  unverified = verdict.unverified;
  return std::move(verdict.outcome);
}

void BurnSession::showProgress(std::int64_t sectors, std::int64_t total, bool first) {
  // Told only when the bar would move: the same scale as the bar's, so no post is wasted.
  const int position = platform::BarScale(total).position(sectors);
  if (!first && position == barShown_) return;
  barShown_ = position;
  mainThread_.post([this, sectors, total]() { observer_.readBack(sectors, total); });
}

}  // namespace recording
