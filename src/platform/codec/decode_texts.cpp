// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/codec/decode_texts.h"

namespace codec {

std::string damagedText(const char* format, const std::string& words) {
  return std::string("The compressed image is damaged (") + format + ": " + words + ").";
}

std::string truncatedText(const char* format) {
  return std::string("The compressed image is truncated: its ") + format + " data ends before the image does.";
}

std::string sizeMismatchText(const char* format, std::uint64_t decoded, std::uint64_t recorded) {
  if (decoded > recorded) {
    return damagedText(format, "it decodes to more than the " + std::to_string(recorded) + " bytes it records");
  }
  return damagedText(format, "it decodes to " + std::to_string(decoded) + " bytes, not the " +
                                 std::to_string(recorded) + " it records");
}

}  // namespace codec
