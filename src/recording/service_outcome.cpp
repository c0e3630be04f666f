// SPDX-License-Identifier: GPL-3.0-or-later
#include "recording/service_outcome.h"

#include <utility>

namespace recording {

namespace {

constexpr const char* kNoText = "The recording service reported a failure.";

}  // namespace

platform::Outcome serviceFailure(std::string text) {
  // The service has no system code to give, so the success code fills the field and reason alone
  // tells of the failure.
  platform::Outcome failed = platform::Outcome::io(platform::kSuccess);
  failed.reason = text.empty() ? kNoText : std::move(text);
  return failed;
}

platform::Outcome outcomeOf(const platform::JobOutcome& ended) {
  switch (ended.end) {
    case platform::JobEnd::Done:
      return platform::Outcome::success();
    case platform::JobEnd::Cancelled:
      return platform::Outcome::cancelled();
    case platform::JobEnd::Failed:
      break;
  }
  // Reached by Failed, and by a value outside the enum, so an unknown end counts as a failure.
  return serviceFailure(ended.text);
}

}  // namespace recording
