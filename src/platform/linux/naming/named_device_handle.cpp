// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/naming/named_device_handle.h"

#include <cerrno>

#include "platform/linux/blockio/volume_unmount.h"

namespace linuxplatform {

ResolvedDeviceHandle::ResolvedDeviceHandle(platform::BlockHandlePtr inner, std::optional<std::uint32_t> diskNumber,
                                           std::string kernelName, bool isVolume, MountCheck mounted, UsageCheck usage,
                                           VolumeUnmount unmount, std::shared_ptr<HeldDevices> held)
    : inner_(std::move(inner)),
      diskNumber_(diskNumber),
      volumeName_(isVolume ? kernelName : std::string()),
      kernelName_(std::move(kernelName)),
      mountedCheck_(std::move(mounted)),
      usageCheck_(std::move(usage)),
      unmount_(std::move(unmount)),
      held_(std::move(held)) {}

ResolvedDeviceHandle::~ResolvedDeviceHandle() {
  if (counted_) held_->remove(kernelName_);
}

platform::Status ResolvedDeviceHandle::close() {
  if (counted_) held_->remove(kernelName_);
  counted_ = false;
  return inner_->close();
}

void HeldDevices::add(const std::string& kernelName) {
  const std::lock_guard guard(mutex_);
  names_.insert(kernelName);
}

void HeldDevices::remove(const std::string& kernelName) {
  const std::lock_guard guard(mutex_);
  if (const auto found = names_.find(kernelName); found != names_.end()) names_.erase(found);
}

bool HeldDevices::holds(const std::string& kernelName) const {
  const std::lock_guard guard(mutex_);
  return names_.count(kernelName) != 0;
}

platform::Result<std::size_t> ResolvedDeviceHandle::writeAt(std::uint64_t offset, const void* buffer,
                                                            std::size_t bytes) {
  // Once, at the first write: the job's locks keep anyone from mounting it afterwards.
  if (!mountChecked_) {
    mountChecked_ = true;
    mounted_ = mountedCheck_ && mountedCheck_(kernelName_);
  }
  if (mounted_) return platform::Result<std::size_t>::failure(EBUSY);
  return inner_->writeAt(offset, buffer, bytes);
}

platform::Result<std::uint32_t> ResolvedDeviceHandle::diskNumber() {
  if (!diskNumber_) return platform::Result<std::uint32_t>::failure(ENOTSUP);
  return platform::Result<std::uint32_t>::success(*diskNumber_);
}

platform::Status ResolvedDeviceHandle::lock() {
  if (usageCheck_) {
    if (const platform::Status used = usageCheck_(kernelName_); !used.ok()) return used;
  }
  const platform::Status locked = inner_->lock();
  if (locked.ok() && held_ && !counted_) {
    held_->add(kernelName_);
    counted_ = true;
  }
  return locked;
}

platform::Status ResolvedDeviceHandle::dismount() {
  if (volumeName_.empty()) return ENOTSUP;
  if (usageCheck_) {
    if (const platform::Status used = usageCheck_(kernelName_); !used.ok()) return used;
  }
  if (unmount_) return unmount_(volumeName_);
  return unmountAll(currentMountPoints(volumeName_));
}

}  // namespace linuxplatform
