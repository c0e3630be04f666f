#include "platform/linux/libburn_recorder.h"

#include <libburn/libburn.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <thread>
#include <utility>

namespace linuxplatform {

using platform::ServiceResult;
using platform::ServiceStatus;

namespace {

constexpr const char* kStdioPrefix = "stdio:";
constexpr std::int64_t kSectorBytes = 2048;
constexpr const char* kNotBound = "The recorder has not been opened.";
constexpr const char* kNoDisc = "There is no disc in the recorder.";

std::int64_t clampToInt32(std::int64_t value) {
  return std::clamp<std::int64_t>(value, 0, std::numeric_limits<std::int32_t>::max());
}

// libburn reports a disc's state only after the drive has settled.
burn::burn_disc_status settledStatus(burn::burn_drive* drive) {
  using namespace std::chrono_literals;
  burn::burn_disc_status status = burn::burn_disc_get_status(drive);
  for (int i = 0; i < 50 && status == burn::BURN_DISC_UNREADY; ++i) {
    std::this_thread::sleep_for(100ms);
    status = burn::burn_disc_get_status(drive);
  }
  return status;
}

}  // namespace

LibburnRecorder::~LibburnRecorder() {
  if (info_ == nullptr) return;
  const std::lock_guard guard(library_.lock());
  burn::burn_drive_release(info_->drive, ejectOnRelease_ ? 1 : 0);
  burn::burn_drive_info_free(info_);
}

ServiceStatus LibburnRecorder::initialize(const std::string& uniqueId) {
  if (!library_.ready()) return ServiceStatus::failure(LibburnLibrary::initFailure());
  std::unique_lock guard(library_.lock());
  if (info_ != nullptr) return ServiceStatus::failure("The recorder object is bound to a drive already.");
  std::string address = uniqueId;
  burn::burn_drive_info* infos = nullptr;
  int grabbed = 0;
  const auto complaint = library_.startWhenFree(guard, [&]() {
    // load 1: a closed tray is asked to take the disc in.
    grabbed = burn::burn_drive_scan_and_grab(&infos, address.data(), 1);
    if (grabbed != 1 && infos != nullptr) {
      burn::burn_drive_info_free(infos);
      infos = nullptr;
    }
  });
  if (grabbed != 1) {
    return ServiceStatus::failure(complaint.text.empty() ? "The recorder " + uniqueId + " cannot be opened."
                                                         : complaint.text);
  }
  info_ = infos;
  address_ = uniqueId;
  return ServiceStatus::success();
}

// Grabbing the drive already made this process its only user.
ServiceStatus LibburnRecorder::acquireExclusiveAccess(bool, const std::string&) {
  return info_ != nullptr ? ServiceStatus::success() : ServiceStatus::failure(kNotBound);
}

ServiceResult<std::string> LibburnRecorder::bound(const std::string& value) const {
  if (info_ == nullptr) return {ServiceStatus::failure(kNotBound), {}};
  return {ServiceStatus::success(), value};
}

// Drives have no mount path here: the device path stands for it.
ServiceResult<std::string> LibburnRecorder::mountPath() {
  const std::string prefix = kStdioPrefix;
  const bool pseudo = address_.rfind(prefix, 0) == 0;
  return bound(pseudo ? address_.substr(prefix.size()) : address_);
}

ServiceResult<std::string> LibburnRecorder::vendorId() {
  return bound(info_ != nullptr ? std::string(info_->vendor) : std::string());
}

ServiceResult<std::string> LibburnRecorder::productId() {
  return bound(info_ != nullptr ? std::string(info_->product) : std::string());
}

// The tray opens when the drive is released, after the job's objects are done with it.
ServiceStatus LibburnRecorder::ejectMedia() {
  if (info_ == nullptr) return ServiceStatus::failure(kNotBound);
  ejectOnRelease_ = true;
  return ServiceStatus::success();
}

burn::burn_drive* LibburnRecorder::drive() const { return info_ != nullptr ? info_->drive : nullptr; }

LibburnRecorder* asLibburnRecorder(platform::DiscRecorder& recorder) {
  return dynamic_cast<LibburnRecorder*>(&recorder);
}

ServiceResult<MediaFigures> mediaFigures(burn::burn_drive* drive) {
  if (drive == nullptr) return {ServiceStatus::failure(kNotBound), {}};
  const burn::burn_disc_status status = settledStatus(drive);
  MediaFigures figures;
  const auto freeSectors = [drive]() { return burn::burn_disc_available_space(drive, nullptr) / kSectorBytes; };
  const auto readableSectors = [drive]() -> std::int64_t {
    int capacity = 0;
    return burn::burn_get_read_capacity(drive, &capacity, 0) == 1 ? capacity : 0;
  };
  switch (status) {
    case burn::BURN_DISC_BLANK:  // nothing written, or overwritable media: all of it is free
      figures.free = freeSectors();
      figures.total = figures.free;
      break;
    case burn::BURN_DISC_APPENDABLE:
      figures.free = freeSectors();
      figures.total = readableSectors() + figures.free;
      break;
    case burn::BURN_DISC_FULL:
      figures.total = readableSectors();
      break;
    default:
      return {ServiceStatus::failure(kNoDisc), {}};
  }
  figures.total = clampToInt32(figures.total);
  figures.free = clampToInt32(figures.free);
  return {ServiceStatus::success(), figures};
}

void waitUntilIdle(LibburnLibrary& library, burn::burn_drive* drive) {
  using namespace std::chrono_literals;
  for (;;) {
    {
      const std::lock_guard guard(library.lock());
      if (burn::burn_drive_get_status(drive, nullptr) == burn::BURN_DRIVE_IDLE) return;
    }
    std::this_thread::sleep_for(100ms);
  }
}

ServiceStatus jobOutcome(LibburnLibrary& library, burn::burn_drive* drive, std::string startComplaint,
                         const char* fallback) {
  std::string complaint = std::move(startComplaint);
  const std::string later = library.failureText("");
  complaint += (complaint.empty() || later.empty() ? "" : "\n") + later;
  if (burn::burn_drive_wrote_well(drive) == 0 || !complaint.empty()) {
    return ServiceStatus::failure(complaint.empty() ? fallback : complaint);
  }
  return ServiceStatus::success();
}

}  // namespace linuxplatform
