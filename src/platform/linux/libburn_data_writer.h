#pragma once
// Writes an ISO file as one data track in one closed session onto the disc of a libburn drive.
#include <cstdint>

#include "platform/linux/libburn_library.h"
#include "platform/linux/libburn_recorder.h"
#include "platform/recording.h"

namespace linuxplatform {

class LibburnDataWriter : public platform::DataWriter {
 public:
  explicit LibburnDataWriter(LibburnLibrary& library) : library_(library) {}

  platform::ServiceStatus setRecorder(platform::DiscRecorder& recorder) override;
  platform::ServiceStatus setClientName(const std::string& clientName) override;
  platform::ServiceResult<std::int32_t> currentWriteSpeed() override;
  platform::ServiceStatus setBufferUnderrunFreeDisabled(bool value) override;
  platform::ServiceStatus setDisableConsumerDvdCompatibilityMode(bool value) override;
  platform::ServiceStatus setForceMediaToBeClosed(bool value) override;
  platform::ServiceStatus setForceOverwrite(bool value) override;
  platform::ServiceStatus setPostgapAlreadyInImage(bool value) override;
  platform::ServiceStatus setWriteSpeed(std::int32_t sectorsPerSecond, bool rotationTypeIsPureCav) override;
  platform::ServiceResult<std::int32_t> totalSectorsOnMedia() override;
  platform::ServiceResult<std::int32_t> freeSectorsOnMedia() override;
  platform::ServiceResult<bool> isRecorderSupported(platform::DiscRecorder& recorder) override;
  platform::ServiceStatus write(platform::IsoStream& stream) override;
  platform::ServiceStatus cancelWrite() override;

 private:
  burn::burn_drive* drive() const { return recorder_ != nullptr ? recorder_->drive() : nullptr; }

  LibburnLibrary& library_;
  LibburnRecorder* recorder_ = nullptr;
  // The settings, applied when the write starts.
  bool underrunProtection_ = true;
  bool closeMedia_ = true;
  int writeSpeedKilobytes_ = 0;  // 0: the drive's fastest
  // Guarded by the library's lock: a cancel may come from another thread while write() waits.
  bool writing_ = false;
  bool cancelRequested_ = false;
};

}  // namespace linuxplatform
