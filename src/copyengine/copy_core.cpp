// SPDX-License-Identifier: GPL-3.0-or-later
#include "copyengine/copy_core.h"

namespace copyengine {

StepOutcome copyStep(CopyJob& job, Direction direction) {
  StepOutcome step = copyNextChunk(job, direction);
  if (step.kind != StepOutcome::Kind::Complete) return step;

  platform::BlockHandlePtr& destination = direction == Direction::DeviceToFile ? job.imagehandle : job.devicehandle;
  const platform::ErrorCode stored = destination->flush();
  if (stored != platform::kSuccess) {
    // The handle is reset after its close, so a later finishCopy or closeJob finds it empty and
    // does not close it twice.
    static_cast<void>(destination->close());  // the failure to store is what is reported
    destination.reset();
    return StepOutcome::failed(platform::Outcome::io(stored));
  }
  // Returns Complete with the handle still open; the caller must then call finishCopy, whose
  // result can still fail the job.
  if (destination->readsBackInPlace()) return step;
  const platform::ErrorCode closed = finishCopy(job, direction);
  if (closed != platform::kSuccess) return StepOutcome::failed(platform::Outcome::io(closed));
  return step;
}

platform::Status finishCopy(CopyJob& job, Direction direction) {
  platform::BlockHandlePtr& destination = direction == Direction::DeviceToFile ? job.imagehandle : job.devicehandle;
  // An empty handle means the destination was closed earlier, so a repeated call is harmless and
  // reports success.
  if (!destination) return platform::kSuccess;
  destination->completed();
  const platform::Status closed = destination->close();
  destination.reset();
  return closed;
}

void closeJob(CopyJob& job) {
  for (platform::BlockHandlePtr* handle : {&job.devicehandle, &job.imagehandle}) {
    if (*handle) static_cast<void>((*handle)->close());
    handle->reset();
  }
  // The lock handles go last, after the device and image are closed. Entries are not checked, so
  // none may be empty.
  for (platform::BlockHandlePtr& volume : job.lockhandles) static_cast<void>(volume->close());
  job.lockhandles.clear();
  // Swapping with an empty temporary hands it the old storage, which is released when this
  // statement ends.
  PageBuffer().swap(job.chunkbuffer);
}

}  // namespace copyengine
