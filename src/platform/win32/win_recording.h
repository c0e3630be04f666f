// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The optical recording service on IMAPI2 (made by class id, late bound through IDispatch) and the
// OPC factory's read stream on an ISO file. Each call makes, uses and releases its objects on the
// calling thread, which joins COM when first needed.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/recording.h"

namespace win32 {

class WinRecordingService final : public platform::RecordingService {
 public:
  platform::ServiceResult<std::vector<platform::RecorderInfo>> listRecorders(const std::string& clientName) override;
  platform::JobOutcome burn(const platform::BurnRequest& request, const platform::CancelToken& cancel) override;
  platform::JobOutcome erase(const platform::EraseRequest& request, const platform::CancelToken& cancel) override;
  platform::ServiceStatus eject(const std::string& recorderId, const std::string& clientName) override;
  // IMAPI2 reads a burnt disc back only inside the burn's Write, at the full verification level.
  [[nodiscard]] bool verifiesWhileWriting() const override { return true; }
  platform::ServiceResult<std::unique_ptr<platform::DiscReader>> openReadBack(const std::string& recorderId,
                                                                              const std::string& clientName) override;
};

// The disc master's recorders in its order: itemAt(index) gives an index's unique id, describe(id)
// the recorder. An index whose id cannot be read, or a recorder that cannot be described, is
// left out; the others are still listed.
std::vector<platform::RecorderInfo> collectRecorders(
    std::int32_t count, const std::function<platform::ServiceResult<std::string>(std::int32_t)>& itemAt,
    const std::function<std::optional<platform::RecorderInfo>(const std::string&)>& describe);

}  // namespace win32
