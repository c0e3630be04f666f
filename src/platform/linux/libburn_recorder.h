#pragma once
// A recorder bound to one libburn drive: grabbed by initialize(), released (and its disc ejected
// when ejectMedia() was asked) when the object goes.
#include <string>

#include "platform/linux/libburn_library.h"
#include "platform/recording.h"

namespace burn {
struct burn_drive;
struct burn_drive_info;
}  // namespace burn

namespace linuxplatform {

class LibburnRecorder : public platform::DiscRecorder {
 public:
  explicit LibburnRecorder(LibburnLibrary& library) : library_(library) {}
  ~LibburnRecorder() override;
  LibburnRecorder(const LibburnRecorder&) = delete;
  LibburnRecorder& operator=(const LibburnRecorder&) = delete;

  platform::ServiceStatus initialize(const std::string& uniqueId) override;
  platform::ServiceStatus acquireExclusiveAccess(bool force, const std::string& clientName) override;
  platform::ServiceResult<std::string> mountPath() override;
  platform::ServiceResult<std::string> vendorId() override;
  platform::ServiceResult<std::string> productId() override;
  platform::ServiceStatus ejectMedia() override;

  // For the writer and the eraser, with the library's lock held: the grabbed drive, or null.
  [[nodiscard]] burn::burn_drive* drive() const;
  [[nodiscard]] burn::burn_drive_info* info() const { return info_; }
  [[nodiscard]] LibburnLibrary& library() const { return library_; }

 private:
  platform::ServiceResult<std::string> bound(const std::string& value) const;

  LibburnLibrary& library_;
  burn::burn_drive_info* info_ = nullptr;
  std::string address_;
  bool ejectOnRelease_ = false;
};

// What the writer and the eraser share: the grabbed drive behind a recorder handed to them.
LibburnRecorder* asLibburnRecorder(platform::DiscRecorder& recorder);

// The disc's figures in 2048-byte sectors, each clamped to 32 bits; fails without a disc.
// Caller holds the library's lock.
struct MediaFigures {
  std::int64_t total = 0;
  std::int64_t free = 0;
};
platform::ServiceResult<MediaFigures> mediaFigures(burn::burn_drive* drive);

// Waits, without holding the lock, until the drive's asynchronous job (write, erase) has ended.
void waitUntilIdle(LibburnLibrary& library, burn::burn_drive* drive);

// How the drive's asynchronous job went once it is idle. A job that libburn refused to start
// leaves the drive's last result as it was and shows only as a queued message, so any complaint,
// at the start (startComplaint) or since, makes it a failure; fallback is the text of a failure
// without one. Caller holds the library's lock.
platform::ServiceStatus jobOutcome(LibburnLibrary& library, burn::burn_drive* drive, std::string startComplaint,
                                   const char* fallback);

}  // namespace linuxplatform
