#pragma once
// The optical recording service on IMAPI2 (made by class id, late bound through IDispatch) and the OPC factory's
// read stream on an ISO file. COM is joined on each calling thread when first needed.
#include "platform/recording.h"

namespace win32 {

class WinRecordingService final : public platform::RecordingService {
 public:
  platform::ServiceResult<std::vector<std::string>> recorderIds() override;
  platform::ServiceResult<std::unique_ptr<platform::DiscRecorder>> makeRecorder() override;
  platform::ServiceResult<std::unique_ptr<platform::DataWriter>> makeDataWriter() override;
  platform::ServiceResult<std::unique_ptr<platform::DiscEraser>> makeEraser() override;
  platform::ServiceResult<std::unique_ptr<platform::IsoStream>> openIsoStream(const std::string& path) override;
};

}  // namespace win32
