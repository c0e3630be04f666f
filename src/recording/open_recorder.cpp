/*
 * Asks the service for a recorder, binds it to the drive by its unique id, then requests exclusive
 * access. The caller tests recorder first, then ready, to see how far this got.
 */
#include "recording/open_recorder.h"

#include <utility>

namespace recording {

OpenedRecorder openRecorder(platform::RecordingService& service, const std::string& uniqueId,
                            const std::string& clientName, FirstFailure& failure) {
  OpenedRecorder opened;
  auto made = service.makeRecorder();
  if (!failure.note(made.status) || !made.value) return opened;
  opened.recorder = std::move(made.value);
  if (failure.note(opened.recorder->initialize(uniqueId))) {
    (void)opened.recorder->acquireExclusiveAccess(true, clientName);
    opened.ready = true;
  }
  return opened;
}

}  // namespace recording
