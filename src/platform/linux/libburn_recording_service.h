#pragma once
// The optical recording service on libburn: the system's drives from libburn's scan, and
// pseudo-drives on files ("stdio:" addresses) added by whoever builds the service (the tests).
#include <string>
#include <vector>

#include "platform/linux/libburn_library.h"
#include "platform/recording.h"

namespace linuxplatform {

struct LibburnOptions {
  bool scanSystemDrives = true;
  // Full "stdio:/path" addresses, listed after the system's drives.
  std::vector<std::string> pseudoDrives;
};

class LibburnRecordingService : public platform::RecordingService {
 public:
  explicit LibburnRecordingService(LibburnOptions options = {});

  platform::ServiceResult<std::vector<std::string>> recorderIds() override;
  platform::ServiceResult<std::unique_ptr<platform::DiscRecorder>> makeRecorder() override;
  platform::ServiceResult<std::unique_ptr<platform::DataWriter>> makeDataWriter() override;
  platform::ServiceResult<std::unique_ptr<platform::DiscEraser>> makeEraser() override;
  platform::ServiceResult<std::unique_ptr<platform::IsoStream>> openIsoStream(const std::string& path) override;

 private:
  LibburnOptions options_;
  LibburnLibrary library_;
};

}  // namespace linuxplatform
