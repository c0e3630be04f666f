// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/codec/decode_texts.h"

namespace codec {

// Builds the sentences that tell why a compressed image could not be decoded, joining fixed
// wording with a format name, the decoder's words and byte counts. A size that disagrees goes
// through damagedText and so reads as damage, while a memory refusal takes its amounts from
// memoryAmount. No state is kept between calls.
std::string damagedText(const char* format, const std::string& words) {
  return std::string("The compressed image is damaged (") + format + ": " + words + ").";
}

std::string truncatedText(const char* format) {
  return std::string("The compressed image is truncated: its ") + format + " data ends before the image does.";
}

std::string sizeMismatchText(const char* format, std::uint64_t decoded, std::uint64_t recorded) {
  // Decoding stops at the first step that passes the recorded size, so the decoded count is only
  // where it stopped and is left out.
  if (decoded > recorded) {
    return damagedText(format, "it decodes to more than the " + std::to_string(recorded) + " bytes it records");
  }
  return damagedText(format, "it decodes to " + std::to_string(decoded) + " bytes, not the " +
                                 std::to_string(recorded) + " it records");
}

std::string memoryAmount(std::uint64_t bytes) {
  constexpr std::uint64_t kMiB = std::uint64_t{1} << 20U;
  constexpr std::uint64_t kGiB = std::uint64_t{1} << 30U;
  // Half a MiB is added to round to the nearest: 1.5 MiB shows as "2 MiB", and less than half a
  // MiB as "0 MiB".
  if (bytes < kGiB) return std::to_string((bytes + kMiB / 2) / kMiB) + " MiB";
  // To the nearest tenth of a GiB: a decoder's few KiB beside its dictionary do not show.
  const std::uint64_t tenths = bytes / kGiB * 10 + ((bytes % kGiB) * 10 + kGiB / 2) / kGiB;
  std::string text = std::to_string(tenths / 10);
  // A whole number shows no decimal: 15 tenths give "1.5 GiB", 20 give "2 GiB".
  if (tenths % 10 != 0) text += "." + std::to_string(tenths % 10);
  return text + " GiB";
}

std::string memoryRefusalText(const char* what, std::uint64_t asked, std::uint64_t cap) {
  const std::string amount = asked == 0 ? "more than " + memoryAmount(cap) : memoryAmount(asked);
  return "The compressed image asks for " + amount + " of memory to decode (" + what +
         "); Sektoro decodes with at most " + memoryAmount(cap) + ".";
}

}  // namespace codec
