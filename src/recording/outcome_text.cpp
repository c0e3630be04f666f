// SPDX-License-Identifier: GPL-3.0-or-later
#include "recording/outcome_text.h"

namespace recording {

// Sectors count from 0, so a difference in the disc's first 2048 bytes is named sector 0.
std::string differingDiscSectorText(std::int64_t sector) {
  return "Verification failed: sector " + std::to_string(sector) +
         " of the disc does not hold what the ISO file holds.";
}

std::string failureText(const platform::Outcome& outcome, platform::DeviceIo& files) {
  using Kind = platform::Outcome::Kind;
  switch (outcome.kind) {
    case Kind::Done:
    case Kind::Cancelled:
      return {};
    // The reason is tested first because serviceFailure() stores the success code beside its text;
    // that code's system message would hide the failure.
    case Kind::Io:
      // The service's failures come as its text, the system's as a code.
      return outcome.reason.empty() ? files.systemMessage(outcome.code) : outcome.reason;
    case Kind::Mismatch:
      // A sector of -1 comes from DiscCheck::finish(), where the digests differ but no piece did.
      return outcome.sector >= 0 ? differingDiscSectorText(outcome.sector) : kDiscUnlocatedDifference;
    case Kind::ShortTransfer:
      return kIsoChanged;
    // These kinds carry their own words in reason, such as kDiscNoHasher for a verify that could
    // not be made.
    case Kind::Refused:
    case Kind::ImageDamaged:
    case Kind::Incomplete:
      break;
  }
  return outcome.reason;
}

std::string unverifiedText(Unverified why) {
  switch (why) {
    case Unverified::No:
      break;
    case Unverified::NoReadBack:
      return kNoReadBack;
    case Unverified::TickedTooLate:
      return kTickedTooLate;
  }
  return {};
}

}  // namespace recording
