// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sentences a decoding handle's failureText gives, around the decoder's own words.
#include <cstdint>
#include <string>

namespace codec {

// "The compressed image is damaged (zstd: Data corruption detected)."
[[nodiscard]] std::string damagedText(const char* format, const std::string& words);
// "The compressed image is truncated: its zstd data ends before the image does."
[[nodiscard]] std::string truncatedText(const char* format);
// The decoded size differs from the one the file records.
[[nodiscard]] std::string sizeMismatchText(const char* format, std::uint64_t decoded, std::uint64_t recorded);

}  // namespace codec
