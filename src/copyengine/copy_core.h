// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The copy core: moves a prepared job's sectors between its two open handles, and stores and
// closes the destination. CopySession drives it.

#include "copyengine/chunk_step.h"
#include "copyengine/copy_job.h"

namespace copyengine {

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

// Closes every handle the job holds and releases its buffer. Results are not looked at: a job
// that completed has closed its destination already, and a failed one has been reported.
void closeJob(CopyJob& job);

}  // namespace copyengine
