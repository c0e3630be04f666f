#pragma once
// How the burn and erase workers report a failed step of the recording service.
#include <string>

#include "platform/recording.h"

namespace recording {

// Keeps the first failure of a job's steps; later steps may fail as a consequence of it.
class FirstFailure {
 public:
  // Returns status.ok so a step can be written as `if (failure.note(step())) ...`.
  bool note(const platform::ServiceStatus& status);
  [[nodiscard]] bool any() const { return failed_; }
  [[nodiscard]] const std::string& text() const { return text_; }

 private:
  bool failed_ = false;
  std::string text_;
};

// From a worker: shows the service's text (caption "Sektoro", error icon) on the main thread and
// waits until it has been answered, so the end handler runs after it. Shows nothing once the
// window has closed; windowClosed is read on the main thread.
void reportFromWorker(const FirstFailure& failure, const bool& windowClosed);

}  // namespace recording
