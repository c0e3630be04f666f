// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/resolved_device_handle.h"

#include <cerrno>

#include "platform/linux/volume_unmount.h"

namespace linuxplatform {

// Wraps an open block handle and puts checks in front of the calls that could harm a device in
// use. Writes are refused if the device was mounted at the first write, and locking and
// dismounting first ask the usage check. What passes goes on to the inner handle, except
// dismounting, which works on the volume's mount points. An empty volumeName_ marks a device that
// is not a volume.
ResolvedDeviceHandle::ResolvedDeviceHandle(platform::BlockHandlePtr inner, std::optional<std::uint32_t> diskNumber,
                                           std::string kernelName, bool isVolume, MountCheck mounted, UsageCheck usage)
    : inner_(std::move(inner)),
      diskNumber_(diskNumber),
      volumeName_(isVolume ? kernelName : std::string()),
      kernelName_(std::move(kernelName)),
      mountedCheck_(std::move(mounted)),
      usageCheck_(std::move(usage)) {}

platform::Result<std::size_t> ResolvedDeviceHandle::writeAt(std::uint64_t offset, const void* buffer,
                                                            std::size_t bytes) {
  // Once, at the first write: the job's locks keep anyone from mounting it afterwards.
  if (!mountChecked_) {
    mountChecked_ = true;
    // Without a check function the device counts as not mounted. The answer is kept for the
    // handle's life, so after one EBUSY later writes fail too, even if the device has been
    // unmounted meanwhile.
    mounted_ = mountedCheck_ && mountedCheck_(kernelName_);
  }
  if (mounted_) return platform::Result<std::size_t>::failure(EBUSY);
  return inner_->writeAt(offset, buffer, bytes);
}

platform::Result<std::uint32_t> ResolvedDeviceHandle::diskNumber() {
  if (volumeName_.empty() || !diskNumber_) return platform::Result<std::uint32_t>::failure(ENOTSUP);
  return platform::Result<std::uint32_t>::success(*diskNumber_);
}

platform::Status ResolvedDeviceHandle::lock() {
  if (usageCheck_) {
    // A device in use returns the check's own error, and the inner handle is never locked.
    if (const platform::Status used = usageCheck_(kernelName_); !used.ok()) return used;
  }
  return inner_->lock();
}

platform::Status ResolvedDeviceHandle::dismount() {
  if (volumeName_.empty()) return ENOTSUP;
  if (usageCheck_) {
    // Checked before anything is unmounted, so a refusal leaves the mounts as they were.
    if (const platform::Status used = usageCheck_(kernelName_); !used.ok()) return used;
  }
  return unmountAll(currentMountPoints(volumeName_));
}

}  // namespace linuxplatform
