#include "platform/linux/resolved_device_handle.h"

#include <cerrno>

#include "platform/linux/volume_unmount.h"

namespace linuxplatform {

ResolvedDeviceHandle::ResolvedDeviceHandle(platform::BlockHandlePtr inner, std::optional<std::uint32_t> diskNumber,
                                           std::string volumeName)
    : inner_(std::move(inner)), diskNumber_(diskNumber), volumeName_(std::move(volumeName)) {}

platform::Result<std::uint32_t> ResolvedDeviceHandle::diskNumber() {
  if (volumeName_.empty() || !diskNumber_) return platform::Result<std::uint32_t>::failure(ENOTSUP);
  return platform::Result<std::uint32_t>::success(*diskNumber_);
}

platform::ErrorCode ResolvedDeviceHandle::dismount() {
  if (volumeName_.empty()) return ENOTSUP;
  return unmountAll(currentMountPoints(volumeName_));
}

}  // namespace linuxplatform
