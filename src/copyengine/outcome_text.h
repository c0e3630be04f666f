// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The words for how a copy ended: the window shows them in its boxes, the command line on its
// standard error. One place, so that both say the same.
#include <cstdint>
#include <string>

#include "platform/device_io.h"
#include "platform/outcome.h"

namespace copyengine {

// The text shown for a transfer that came up short without an error of the system's.
inline constexpr const char* kShortTransfer = "The device ended before all of its sectors were copied.";
// The text a completed copy is announced with, in the window and on the command line.
inline constexpr const char* kCopyCompleted = "Clone process completed successfully.";
inline constexpr const char* kUnlocatedDifference =
    "Verification failed: what was read back from the destination differs from what was copied.";
inline constexpr const char* kNoHasher = "SHA-256 is not available on this system: the copy could not be verified.";

[[nodiscard]] std::string differingSectorText(std::int64_t sector);
// What a restore is told when the image's checksum file names another digest.
[[nodiscard]] std::string damagedImageText(const std::string& checksumFile);

// The text of an outcome that is not Done: the system's text for an I/O error, the sector of a
// mismatch, the reason of a refusal or of a damaged image. Empty for Done and Cancelled, which
// show no failure.
[[nodiscard]] std::string outcomeText(platform::DeviceIo& devices, const platform::Outcome& outcome);

}  // namespace copyengine
