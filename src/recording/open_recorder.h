#pragma once
// The first steps of every recording job: make a recorder, point it at the chosen drive and take
// the drive for this program.
#include <memory>
#include <string>

#include "platform/recording.h"
#include "recording/failure_report.h"

namespace recording {

struct OpenedRecorder {
  // Set whenever the service made one: its disc comes out at the job's end even if a later step
  // failed.
  std::unique_ptr<platform::DiscRecorder> recorder;
  // The recorder was initialised for the drive, so the job's own steps may follow.
  bool ready = false;
};

// Notes the first failing step in failure. The exclusive access is asked for by force and its
// answer is not a failure of the job.
OpenedRecorder openRecorder(platform::RecordingService& service, const std::string& uniqueId,
                            const std::string& clientName, FirstFailure& failure);

}  // namespace recording
