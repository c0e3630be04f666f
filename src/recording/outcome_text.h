// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The words for how a burn or an erase ended, shared by the window's boxes and the command line's
// lines; which box or which exit code a kind gets is theirs to say.
#include <cstdint>
#include <string>

#include "platform/device_io.h"
#include "platform/outcome.h"

namespace recording {

// A burn that completed without the verify that was asked for, and why.
enum class Unverified {
  No,            // verified, or not asked to be
  NoReadBack,    // the service cannot read this disc back
  TickedTooLate  // the service checks only inside its write, and Verify was ticked after it began
};

inline constexpr const char* kNoReadBack =
    "The recording service cannot read this disc back: the burn was written but not verified.";
inline constexpr const char* kTickedTooLate =
    "The recording service checks a disc only while it burns it, and Verify was ticked after the burn had "
    "begun: the burn was written but not verified.";
inline constexpr const char* kDiscUnlocatedDifference =
    "Verification failed: what was read back from the disc differs from the ISO file.";
// A burn cancelled under way: the recorder finishes what it has begun first.
inline constexpr const char* kBurnCancelNote =
    "The recorder stops when it can, which may take minutes; a rewritable disc is left part-written and must be "
    "erased before it is used again.";
inline constexpr const char* kIsoChanged =
    "The ISO file changed while the disc was verified: the burn could not be verified.";

[[nodiscard]] std::string differingDiscSectorText(std::int64_t sector);
// What the user is told of a burn or erase that failed; empty for one done or cancelled. A code of
// the system is put in words by files, which opened the ISO file.
[[nodiscard]] std::string failureText(const platform::Outcome& outcome, platform::DeviceIo& files);
// What the user is told of a burn written but not verified; empty for Unverified::No.
[[nodiscard]] std::string unverifiedText(Unverified why);

}  // namespace recording
