// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/guarded_device_io.h"

#include <cerrno>

namespace testsupport {

// Puts a policy check in front of each open for writing and each creation, and passes reads
// straight to the inner port. A refused name is listed and never reaches the inner port; a granted
// one is listed before the inner call, so it stays listed even when that call fails. The policy
// runs with the mutex held, so it must not call writeOpens() or refused().
GuardedDeviceIo::GuardedDeviceIo(platform::DeviceIo& inner, WritePolicy mayWrite)
    : inner_(inner), mayWrite_(std::move(mayWrite)) {}

platform::Result<platform::BlockHandlePtr> GuardedDeviceIo::open(const std::string& name, platform::OpenMode mode) {
  // The lock ends with this block, so a slow inner open does not hold up other threads.
  if (writes(mode)) {
    const std::lock_guard<std::mutex> guard(mutex_);
    if (!mayWrite_(name)) {
      refused_.push_back(name);
      return platform::Result<platform::BlockHandlePtr>::failure(EACCES);
    }
    writeOpens_.push_back({name, mode});
  }
  return inner_.open(name, mode);
}

bool GuardedDeviceIo::mayCreate(const std::string& path) {
  const std::lock_guard<std::mutex> guard(mutex_);
  if (!mayWrite_(path)) {
    refused_.push_back(path);
    return false;
  }
  writeOpens_.push_back({path, platform::OpenMode::WriteImage});
  return true;
}

platform::Result<platform::BlockHandlePtr> GuardedDeviceIo::createNew(const std::string& path) {
  if (!mayCreate(path)) return platform::Result<platform::BlockHandlePtr>::failure(EACCES);
  return inner_.createNew(path);
}

platform::Result<platform::BlockHandlePtr> GuardedDeviceIo::createImage(const std::string& path,
                                                                        platform::ImageStorage storage) {
  if (!mayCreate(path)) return platform::Result<platform::BlockHandlePtr>::failure(EACCES);
  return inner_.createImage(path, storage);
}

// Returned as a copy, so the caller can go through it while other threads still open files.
std::vector<GuardedDeviceIo::Record> GuardedDeviceIo::writeOpens() const {
  const std::lock_guard<std::mutex> guard(mutex_);
  return writeOpens_;
}

std::vector<std::string> GuardedDeviceIo::refused() const {
  const std::lock_guard<std::mutex> guard(mutex_);
  return refused_;
}

}  // namespace testsupport
