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
// "The compressed image asks for 2 GiB of memory to decode (zstd window); Sektoro decodes with at
// most 128 MiB." what: the part of the format that asks for it; asked 0: more than the cap.
[[nodiscard]] std::string memoryRefusalText(const char* what, std::uint64_t asked, std::uint64_t cap);
// Bytes as the memory texts show them: "128 MiB", "1.5 GiB".
[[nodiscard]] std::string memoryAmount(std::uint64_t bytes);

}  // namespace codec
