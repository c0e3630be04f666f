// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One libburn drive, grabbed for as long as the object lives and released (its disc ejected when
// asked) when it goes; and what the jobs on a drive share.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/cancel_token.h"
#include "platform/linux/recording/libburn_library.h"
#include "platform/recording.h"

namespace burn {
struct burn_drive;
struct burn_drive_info;
}  // namespace burn

namespace linuxplatform {

class LibburnDrive {
 public:
  // Grabs the drive of that address ("/dev/sr0", "stdio:/path"); the failure's text otherwise.
  static platform::ServiceResult<std::unique_ptr<LibburnDrive>> grab(LibburnLibrary& library,
                                                                     const std::string& address);
  ~LibburnDrive();
  LibburnDrive(const LibburnDrive&) = delete;
  LibburnDrive& operator=(const LibburnDrive&) = delete;

  // Drives have no mount path here: the device path (a pseudo-drive's file) stands for it.
  [[nodiscard]] std::string mountPath() const;
  [[nodiscard]] std::string vendorId() const;
  [[nodiscard]] std::string productId() const;
  // The drive can write some kind of disc. Caller holds the library's lock.
  [[nodiscard]] bool writesDiscs() const;
  // The tray opens when the drive is released.
  void ejectOnRelease() { ejectOnRelease_ = true; }

  // With the library's lock held.
  [[nodiscard]] burn::burn_drive* drive() const;
  [[nodiscard]] LibburnLibrary& library() const { return library_; }

 private:
  LibburnDrive(LibburnLibrary& library, burn::burn_drive_info* info, std::string address)
      : library_(library), info_(info), address_(std::move(address)) {}

  LibburnLibrary& library_;
  burn::burn_drive_info* info_;
  std::string address_;
  bool ejectOnRelease_ = false;
};

// The disc's figures in 2048-byte sectors, each clamped to 32 bits; fails without a disc.
// Caller holds the library's lock.
struct MediaFigures {
  std::int64_t total = 0;
  std::int64_t free = 0;
};
platform::ServiceResult<MediaFigures> mediaFigures(burn::burn_drive* drive);

// Waits, without holding the lock, until the drive's asynchronous job (write, erase) has ended.
// While cancel (if given) is asked for, the job is told to stop at every look: a cancel that
// lands while the job is still starting up would otherwise be forgotten by its start.
void waitUntilIdle(LibburnLibrary& library, burn::burn_drive* drive, const platform::CancelToken* cancel);

// How the drive's asynchronous job went once it is idle. A job that libburn refused to start
// leaves the drive's last result as it was and shows only as a queued message, so any complaint,
// at the start (startComplaint) or since, makes it a failure; fallback is the text of a failure
// without one. Caller holds the library's lock.
platform::ServiceStatus jobOutcome(LibburnLibrary& library, burn::burn_drive* drive, std::string startComplaint,
                                   const char* fallback);

}  // namespace linuxplatform
