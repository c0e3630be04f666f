// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The optical recording service on libburn: the system's drives from libburn's scan, and
// pseudo-drives on files ("stdio:" addresses) added by whoever builds the service (the tests).
// A job reaches only the drive its address stood for when the recorders were last listed.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/linux/recording/libburn_library.h"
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

  platform::ServiceResult<std::vector<platform::RecorderInfo>> listRecorders(const std::string& clientName) override;
  platform::JobOutcome burn(const platform::BurnRequest& request, const platform::CancelToken& cancel) override;
  platform::JobOutcome erase(const platform::EraseRequest& request, const platform::CancelToken& cancel) override;
  platform::ServiceStatus eject(const std::string& recorderId, const std::string& clientName) override;
  platform::ServiceResult<std::unique_ptr<platform::DiscReader>> openReadBack(const std::string& recorderId,
                                                                              const std::string& clientName) override;

 private:
  // The persistent addresses of the drives, e.g. "/dev/sr0", then the pseudo-drives.
  platform::ServiceResult<std::vector<std::string>> addresses();
  // Whether address still reaches the drive it did at the last listing; the system's text for
  // "No such device" when it does not, or was not listed.
  platform::ServiceStatus stillListed(const std::string& address);

  LibburnOptions options_;
  LibburnLibrary library_;
  std::mutex listedMutex_;
  std::map<std::string, std::string> listed_;  // address -> drive identity at the last listing
};

}  // namespace linuxplatform
