// SPDX-License-Identifier: GPL-3.0-or-later
#include "copyengine/outcome_text.h"

namespace copyengine {

// Turns a job's outcome into the text that explains it. The outcome's kind picks the source: fixed
// wording, the system's message for an error code, or the reason the outcome carries. Done and
// Cancelled give an empty string, as there is no failure to explain.
std::string differingSectorText(std::int64_t sector) {
  return "Verification failed: sector " + std::to_string(sector) + " of the destination does not hold what was copied.";
}

std::string damagedImageText(const std::string& checksumFile) {
  return "The image is damaged: its SHA-256 differs from the one in " + checksumFile +
         ". What it holds was written, but it is not the image that file describes.";
}

std::string outcomeText(platform::DeviceIo& devices, const platform::Outcome& outcome) {
  using Kind = platform::Outcome::Kind;
  switch (outcome.kind) {
    case Kind::Done:
    case Kind::Cancelled:
      return {};
    case Kind::Io:
      return devices.systemMessage(outcome.code);
    case Kind::Mismatch:
      // A negative sector means the place is unknown; 0 is a real sector and is named.
      return outcome.sector < 0 ? std::string(kUnlocatedDifference) : differingSectorText(outcome.sector);
    case Kind::ShortTransfer:
      // A transfer other than the copy's own (a checksum file) says which it was.
      return outcome.reason.empty() ? std::string(kShortTransfer) : outcome.reason;
    case Kind::Refused:
    case Kind::ImageDamaged:
    case Kind::Incomplete:
      return outcome.reason;
  }
  // Reached only by a value outside the listed kinds.
  return {};
}

}  // namespace copyengine
