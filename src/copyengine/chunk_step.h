// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One step of a sector copy: the next chunk from the source to the destination, at the same byte
// offset in both.
#include <cstdint>
#include <utility>

#include "copyengine/copy_job.h"
#include "platform/outcome.h"

namespace copyengine {

enum class Direction {
  DeviceToFile,  // save and ISO save: the device must deliver every sector up to the total
  FileToDevice,  // restore: the image may end first; then the job ends with it
};

struct StepOutcome {
  enum class Kind { Continue, Complete, Failed };
  Kind kind = Kind::Continue;
  // Failed only: Io with the system's code, or ShortTransfer (fewer bytes than asked, with no
  // error of the system's).
  platform::Outcome failure;

  static StepOutcome more() { return {}; }
  static StepOutcome complete() { return {Kind::Complete, {}}; }
  static StepOutcome failed(platform::Outcome why) { return {Kind::Failed, std::move(why)}; }
};

// A restore from a compressed image that records no size, whose data went on past the target's end.
inline constexpr const char* kImageBeyondTarget =
    "The image is larger than the target: its size was not known before the restore, and its data goes on past "
    "the target's end. The target holds only the image's beginning, so the restore did not complete.";

// Why a read of source failed: the system's code, or where a compressed image does not decode, the
// decoder's own words.
[[nodiscard]] platform::Outcome readFailure(const platform::BlockHandle& source, platform::ErrorCode error);

// Copies the next chunk and advances the job, or reports why it cannot. A chunk never reaches
// past the total; after a chunk the job goes over to single sectors once the next whole chunk
// would reach the total. Nothing is counted for a chunk that failed.
StepOutcome copyNextChunk(CopyJob& job, Direction direction);

}  // namespace copyengine
