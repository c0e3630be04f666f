// SPDX-License-Identifier: GPL-3.0-or-later
#include "recording/erase_session.h"

#include <utility>

#include "recording/service_outcome.h"

namespace recording {

EraseSession::EraseSession(platform::RecordingService& service, platform::MainThread& mainThread,
                           EraseObserver& observer, std::string clientName)
    : service_(service), mainThread_(mainThread), observer_(observer), clientName_(std::move(clientName)) {}

void EraseSession::begin(const std::string& recorderId) {
  // Must come before the erase's thread starts, since run() reads the request and dereferences the
  // token.
  request_ = {recorderId, clientName_};
  cancel_ = std::make_unique<platform::CancelToken>();
}

void EraseSession::run() {
  const platform::Outcome outcome = outcomeOf(service_.erase(request_, *cancel_));
  (void)service_.eject(request_.recorderId, request_.clientName);
  // The lambda borrows outcome from this stack frame, so send() has to finish running it before it
  // returns.
  mainThread_.send([this, &outcome]() { observer_.eraseFinished(outcome); });
}

void EraseSession::end() { cancel_.reset(); }

void EraseSession::cancel() {
  // Outside begin() and end() there is no token and the call does nothing.
  if (cancel_) cancel_->request();
}

}  // namespace recording
