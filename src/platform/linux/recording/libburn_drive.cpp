// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/recording/libburn_drive.h"

#include <libburn/libburn.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <limits>
#include <thread>
#include <utility>

namespace linuxplatform {

using platform::ServiceResult;
using platform::ServiceStatus;

namespace {

// Grabs a libburn drive, reports what it and its disc can do, and follows its asynchronous jobs to
// their end. The object that grab returns owns the drive info, and its destructor releases the
// drive. After starting a job, the caller runs waitUntilIdle without the library's lock, since
// that function takes it at each look, and then jobOutcome with the lock held.
constexpr const char* kStdioPrefix = "stdio:";
constexpr std::int64_t kSectorBytes = 2048;
constexpr const char* kNoDisc = "There is no disc in the recorder.";

std::int64_t clampToInt32(std::int64_t value) {
  return std::clamp<std::int64_t>(value, 0, std::numeric_limits<std::int32_t>::max());
}

// libburn reports a disc's state only after the drive has settled.
burn::burn_disc_status settledStatus(burn::burn_drive* drive) {
  using namespace std::chrono_literals;
  burn::burn_disc_status status = burn::burn_disc_get_status(drive);
  // Waits at most 50 times 100 ms, about five seconds. A drive still unready after that is
  // returned as such, and mediaFigures then reports that there is no disc.
  for (int i = 0; i < 50 && status == burn::BURN_DISC_UNREADY; ++i) {
    std::this_thread::sleep_for(100ms);
    status = burn::burn_disc_get_status(drive);
  }
  return status;
}

// Why a drive could not be grabbed, where the reason is that this user may not use it: libburn's
// own complaint does not say so.
std::string refusedToUser(const std::string& address) {
  const std::string path =
      address.rfind(kStdioPrefix, 0) == 0 ? address.substr(std::string(kStdioPrefix).size()) : address;
  // Only a refusal by permissions gets the text below. With another errno, such as ENOENT, the
  // result is empty and grab falls back to libburn's complaint.
  if (::access(path.c_str(), R_OK | W_OK) == 0 || (errno != EACCES && errno != EPERM)) return {};
  return "The recorder " + address +
         " cannot be opened: this user may not use it (Permission denied). Optical drives belong to the user "
         "at the computer's own seat, or to the members of the cdrom group.";
}

}  // namespace

LibburnDrive::~LibburnDrive() {
  const std::lock_guard guard(library_.lock());
  // The release has to come before the free, because the drive pointer is read from info_.
  burn::burn_drive_release(info_->drive, ejectOnRelease_ ? 1 : 0);
  burn::burn_drive_info_free(info_);
}

ServiceResult<std::unique_ptr<LibburnDrive>> LibburnDrive::grab(LibburnLibrary& library, const std::string& address) {
  if (!library.ready()) return {ServiceStatus::failure(LibburnLibrary::initFailure()), nullptr};
  std::unique_lock guard(library.lock());
  // libburn takes the address as a non-const char pointer, hence the copy.
  std::string writable = address;
  burn::burn_drive_info* infos = nullptr;
  int grabbed = 0;
  const auto complaint = library.startWhenFree(guard, [&]() {
    // load 1: a closed tray is asked to take the disc in.
    grabbed = burn::burn_drive_scan_and_grab(&infos, writable.data(), 1);
    // A failed grab may still leave an info list. It is freed and the pointer cleared, so that
    // nothing leaks and no stale pointer remains.
    if (grabbed != 1 && infos != nullptr) {
      burn::burn_drive_info_free(infos);
      infos = nullptr;
    }
  });
  if (grabbed != 1) {
    if (std::string refused = refusedToUser(address); !refused.empty()) {
      return {ServiceStatus::failure(std::move(refused)), nullptr};
    }
    return {ServiceStatus::failure(complaint.text.empty() ? "The recorder " + address + " cannot be opened."
                                                          : complaint.text),
            nullptr};
  }
  // The new object takes over infos and keeps a reference to the library, which must outlive it.
  return {ServiceStatus::success(), std::unique_ptr<LibburnDrive>(new LibburnDrive(library, infos, address))};
}

std::string LibburnDrive::mountPath() const {
  const std::string prefix = kStdioPrefix;
  return address_.rfind(prefix, 0) == 0 ? address_.substr(prefix.size()) : address_;
}

std::string LibburnDrive::vendorId() const { return info_->vendor; }
std::string LibburnDrive::productId() const { return info_->product; }

bool LibburnDrive::writesDiscs() const {
  switch (burn::burn_drive_get_drive_role(drive())) {
    case 1: {  // an MMC drive: it must write some kind of disc
      if (info_->write_cdr != 0 || info_->write_cdrw != 0 || info_->write_dvdr != 0 || info_->write_dvdram != 0) {
        return true;
      }
      // DVD+R/RW and BD are announced only by their profiles.
      int count = 0;
      int profiles[64] = {};
      char current[64] = {};
      burn::burn_drive_get_all_profiles(drive(), &count, profiles, current);
      for (int i = 0; i < count && i < 64; ++i) {
        const int p = profiles[i];
        // One profile within these ranges is enough: 0x12 lies in 0x11 to 0x15 and gives true,
        // whereas a drive with nothing but 0x10 and 0x40 falls between them and gives false.
        if ((p >= 0x09 && p <= 0x0a) || (p >= 0x11 && p <= 0x15) || (p >= 0x1a && p <= 0x1b) || p == 0x2b ||
            (p >= 0x41 && p <= 0x43)) {
          return true;
        }
      }
      return false;
    }
    case 2:  // a file or block device written at random
    case 3:  // a file written in sequence
    case 5:  // a random write-only file
      return true;
    // Role 4, a file or block device open for reading only, ends here as well.
    default:
      return false;
  }
}

burn::burn_drive* LibburnDrive::drive() const { return info_->drive; }

ServiceResult<MediaFigures> mediaFigures(burn::burn_drive* drive) {
  if (drive == nullptr) return {ServiceStatus::failure("The recorder has not been opened."), {}};
  const burn::burn_disc_status status = settledStatus(drive);
  MediaFigures figures;
  const auto freeSectors = [drive]() { return burn::burn_disc_available_space(drive, nullptr) / kSectorBytes; };
  const auto readableSectors = [drive]() -> std::int64_t {
    int capacity = 0;
    // A capacity that cannot be read counts as 0 sectors and does not fail the call.
    return burn::burn_get_read_capacity(drive, &capacity, 0) == 1 ? capacity : 0;
  };
  switch (status) {
    case burn::BURN_DISC_BLANK:  // nothing written, or overwritable media: all of it is free
      figures.free = freeSectors();
      figures.total = figures.free;
      break;
    case burn::BURN_DISC_APPENDABLE:
      figures.free = freeSectors();
      // With 100000 readable sectors and 250000 free ones the total is 350000.
      figures.total = readableSectors() + figures.free;
      break;
    case burn::BURN_DISC_FULL:
      // free keeps its initial 0, as a full disc takes no more data.
      figures.total = readableSectors();
      break;
    default:
      return {ServiceStatus::failure(kNoDisc), {}};
  }
  // The sum above is formed in 64 bits and clamped only here, so large parts cannot wrap; a
  // negative figure becomes 0.
  figures.total = clampToInt32(figures.total);
  figures.free = clampToInt32(figures.free);
  return {ServiceStatus::success(), figures};
}

void waitUntilIdle(LibburnLibrary& library, burn::burn_drive* drive, const platform::CancelToken* cancel) {
  using namespace std::chrono_literals;
  for (;;) {
    {
      const std::lock_guard guard(library.lock());
      // Idle is tested before the cancel, so a job that has ended is not told to stop.
      if (burn::burn_drive_get_status(drive, nullptr) == burn::BURN_DRIVE_IDLE) return;
      if (cancel != nullptr && cancel->requested()) burn::burn_drive_cancel(drive);
    }
    // A cancel wakes the wait at once, so that the job hears of it without delay.
    if (cancel != nullptr && !cancel->requested()) {
      (void)cancel->waitFor(100ms);
    } else {
      // Once a cancel is asked for, waitFor would return at once and the loop would spin, so a
      // plain sleep paces the remaining looks.
      std::this_thread::sleep_for(100ms);
    }
  }
}

ServiceStatus jobOutcome(LibburnLibrary& library, burn::burn_drive* drive, std::string startComplaint,
                         const char* fallback) {
  std::string complaint = std::move(startComplaint);
  // The fallback is empty here so that the absence of messages adds no text and is not taken for a
  // complaint.
  const std::string later = library.failureText("");
  // The newline goes in only between two texts: "a" and "b" give "a\nb", while one alone stays as
  // it is.
  complaint += (complaint.empty() || later.empty() ? "" : "\n") + later;
  // Either sign is enough for failure, so a job that wrote well but left a complaint fails with
  // that complaint as its text.
  if (burn::burn_drive_wrote_well(drive) == 0 || !complaint.empty()) {
    return ServiceStatus::failure(complaint.empty() ? fallback : complaint);
  }
  return ServiceStatus::success();
}

}  // namespace linuxplatform
