// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One step of a sector copy: the next chunk from the source to the destination, at the same byte
// offset in both.
#include <cstdint>

#include "copyengine/copy_job.h"
#include "platform/os_result.h"

namespace copyengine {

enum class Direction {
  DeviceToFile,  // save and ISO save: the device must deliver every sector up to the total
  FileToDevice,  // restore: the image may end first; then the job ends with it
};

struct StepOutcome {
  enum class Kind {
    Continue,
    Complete,
    Failed,         // the system refused a transfer: error holds its code
    ShortTransfer,  // a transfer moved fewer bytes than asked, with no error of the system's
  };
  Kind kind = Kind::Continue;
  platform::ErrorCode error = platform::kSuccess;  // Failed only
};

// Copies the next chunk and advances the job, or reports why it cannot. A chunk never reaches
// past the total; after a chunk the job goes over to single sectors once the next whole chunk
// would reach the total. Nothing is counted for a chunk that failed.
StepOutcome copyNextChunk(CopyJob& job, Direction direction);

}  // namespace copyengine
