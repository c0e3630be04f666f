// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The copy core: moves a prepared job's sectors between its two open handles. It knows no window
// and no thread: the window's worker calls copyStep once per run, a program without a window
// calls runCopy.
#include <cstdint>
#include <functional>

#include "copyengine/chunk_step.h"
#include "copyengine/copy_job.h"

namespace copyengine {

// The text shown for a transfer that came up short without an error of the system's.
inline constexpr const char* kShortTransfer = "The device ended before all of its sectors were copied.";
// The text a completed copy is announced with, in the window and on the command line.
inline constexpr const char* kCopyCompleted = "Clone process completed successfully.";

// The next chunk (see copyNextChunk). Once the last sector is through, the destination is
// flushed and closed, and only when both succeed is the step Complete: success means the data
// is stored. A failed flush or close is Failed with its code. A destination that reads back in
// place (see BlockHandle::readsBackInPlace) is flushed and stays open, locked, for the verify:
// finishCopy closes it.
[[nodiscard]] StepOutcome copyStep(CopyJob& job, Direction direction);

// After a completed copy (and its verify): tells the destination still open that the job
// completed and closes it. Its result is the copy's: a failed close is a failed job. Nothing to
// do where copyStep closed it already.
[[nodiscard]] platform::Status finishCopy(CopyJob& job, Direction direction);

// The whole copy on the calling thread. progress gets the sectors done after every chunk;
// stopRequested is asked before every chunk, and a stop leaves the outcome Continue.
[[nodiscard]] StepOutcome runCopy(CopyJob& job, Direction direction,
                                  const std::function<void(std::int64_t sectorsdone)>& progress,
                                  const std::function<bool()>& stopRequested);

// Closes every handle the job holds and releases its buffer. Results are not looked at: a job
// that completed has closed its destination already, and a failed one has been reported.
void closeJob(CopyJob& job);

}  // namespace copyengine
