// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The placeholders and zero texts the pages show for "nothing chosen" and "nothing measured".
// Every module that puts a page back to its start state writes these.
namespace platform {

inline constexpr const char* kSelectPartition = "Select Partition:";
inline constexpr const char* kSelectDisc = "Select Disc:";
inline constexpr const char* kImageMask = "*.dskraw";
inline constexpr const char* kIsoMask = "*.iso";
inline constexpr const char* kZero5 = "00000";
inline constexpr const char* kZero11 = "00000000000";
inline constexpr const char* kZero15 = "000000000000000";
// "Size in Bytes" of a compressed image that does not record the size it decodes to (followed by
// its format: "unknown (gzip)").
inline constexpr const char* kSizeUnknown = "unknown";
// "Size in Bytes" while Browse measures the image it chose.
inline constexpr const char* kMeasuring = "measuring\u2026";

// A question about a job was answered after its image or target had changed (another row picked,
// another file chosen, a Refresh that found another device under the name): nothing starts.
inline constexpr const char* kChangedWhileAsked =
    "The choice changed while the question was open, so nothing was started. Press Start to be asked about "
    "what is chosen now.";

}  // namespace platform
