/*
 * Blanks the disc in the chosen recorder and blocks until the drive is done. The recorder must be
 * set first; the erase mode is read when the job starts. eraseMedia() checks the disc and starts
 * the job under the library's lock, waits with that lock released, then takes it again to judge
 * the outcome.
 */
#include "platform/linux/libburn_eraser.h"

#include <libburn/libburn.h>

#include <string>

namespace linuxplatform {

using platform::ServiceStatus;

ServiceStatus LibburnEraser::setRecorder(platform::DiscRecorder& recorder) {
  // A recorder of another kind also clears the one set before, so a later eraseMedia() fails.
  recorder_ = asLibburnRecorder(recorder);
  return recorder_ != nullptr ? ServiceStatus::success() : ServiceStatus::failure("No recorder has been set.");
}

ServiceStatus LibburnEraser::setClientName(const std::string&) { return ServiceStatus::success(); }

ServiceStatus LibburnEraser::setFullErase(bool value) {
  fullErase_ = value;
  return ServiceStatus::success();
}

ServiceStatus LibburnEraser::eraseMedia() {
  burn::burn_drive* d = recorder_ != nullptr ? recorder_->drive() : nullptr;
  if (d == nullptr) return ServiceStatus::failure("No recorder has been set.");
  std::string startComplaint;
  {
    std::unique_lock guard(library_.lock());
    library_.dropMessages();
    const burn::burn_disc_status status = burn::burn_disc_get_status(d);
    // libburn blanks only written rewritable media; blank or overwritable ones need no erase.
    const bool written = status == burn::BURN_DISC_FULL || status == burn::BURN_DISC_APPENDABLE;
    if (!written || burn::burn_disc_erasable(d) == 0) {
      return ServiceStatus::failure(library_.failureText("The disc in the recorder cannot be erased."));
    }
    const auto complaint = library_.startWhenFree(guard, [&]() { burn::burn_disc_erase(d, fullErase_ ? 0 : 1); });
    // Only a busy drive ends the job here; any other complaint is kept for jobOutcome() to weigh
    // after the wait.
    if (complaint.driveBusy) return ServiceStatus::failure(complaint.text);
    startComplaint = complaint.text;
  }
  waitUntilIdle(library_, d);
  const std::lock_guard guard(library_.lock());
  return jobOutcome(library_, d, startComplaint, "The erase failed.");
}

}  // namespace linuxplatform
