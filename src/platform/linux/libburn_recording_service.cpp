#include "platform/linux/libburn_recording_service.h"

#include <libburn/libburn.h>

#include <memory>

#include "platform/linux/libburn_data_writer.h"
#include "platform/linux/libburn_eraser.h"
#include "platform/linux/libburn_iso_stream.h"
#include "platform/linux/libburn_recorder.h"

namespace linuxplatform {

using platform::ServiceResult;
using platform::ServiceStatus;

LibburnRecordingService::LibburnRecordingService(LibburnOptions options) : options_(std::move(options)) {}

// The persistent addresses of the drives, e.g. "/dev/sr0"; the scan leaves every drive
// unlocked again, so that only a recorder object holds one.
ServiceResult<std::vector<std::string>> LibburnRecordingService::recorderIds() {
  if (!library_.ready()) return {ServiceStatus::failure(LibburnLibrary::initFailure()), {}};
  std::vector<std::string> ids;
  if (options_.scanSystemDrives) {
    std::unique_lock guard(library_.lock());
    burn::burn_drive_info* infos = nullptr;
    unsigned int count = 0;
    int done = 0;
    const auto complaint = library_.startWhenFree(guard, [&]() {
      while ((done = burn::burn_drive_scan(&infos, &count)) == 0) {
      }
    });
    if (done < 0) {
      return {ServiceStatus::failure(complaint.text.empty() ? "The drives cannot be listed." : complaint.text), {}};
    }
    for (unsigned int i = 0; i < count; ++i) {
      std::vector<char> address(BURN_DRIVE_ADR_LEN);
      if (burn::burn_drive_get_adr(&infos[i], address.data()) > 0) ids.emplace_back(address.data());
      burn::burn_drive_info_forget(&infos[i], 0);
    }
    burn::burn_drive_info_free(infos);
  }
  ids.insert(ids.end(), options_.pseudoDrives.begin(), options_.pseudoDrives.end());
  return {ServiceStatus::success(), ids};
}

ServiceResult<std::unique_ptr<platform::DiscRecorder>> LibburnRecordingService::makeRecorder() {
  return {ServiceStatus::success(), std::make_unique<LibburnRecorder>(library_)};
}

ServiceResult<std::unique_ptr<platform::DataWriter>> LibburnRecordingService::makeDataWriter() {
  return {ServiceStatus::success(), std::make_unique<LibburnDataWriter>(library_)};
}

ServiceResult<std::unique_ptr<platform::DiscEraser>> LibburnRecordingService::makeEraser() {
  return {ServiceStatus::success(), std::make_unique<LibburnEraser>(library_)};
}

ServiceResult<std::unique_ptr<platform::IsoStream>> LibburnRecordingService::openIsoStream(const std::string& path) {
  return LibburnIsoStream::open(path);
}

}  // namespace linuxplatform
