// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Wraps a real device port for tests: every open is recorded, and nothing the test did not make
// can be opened for writing or created (such an open fails with EACCES and is recorded as
// refused, so the test can fail on it).
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/device_io.h"

namespace testsupport {

class GuardedDeviceIo : public platform::DeviceIo {
 public:
  // Whether the name (a device name or a file path) may be written.
  using WritePolicy = std::function<bool(const std::string& name)>;

  GuardedDeviceIo(platform::DeviceIo& inner, WritePolicy mayWrite);

  platform::Result<platform::BlockHandlePtr> open(const std::string& name, platform::OpenMode mode) override;
  platform::Result<platform::BlockHandlePtr> createNew(const std::string& path) override;
  platform::Result<platform::BlockHandlePtr> createImage(const std::string& path,
                                                         platform::ImageStorage storage) override;
  bool stores(platform::ImageStorage storage) override { return inner_.stores(storage); }
  platform::Status replaceFile(const std::string& path, const std::string& contents) override {
    if (!mayCreate(path)) return EACCES;
    return inner_.replaceFile(path, contents);
  }
  platform::Result<std::string> readSmallFile(const std::string& path, std::size_t limit) override {
    return inner_.readSmallFile(path, limit);
  }
  std::string identityOf(const std::string& name) override { return inner_.identityOf(name); }
  int diskNumbers() override { return inner_.diskNumbers(); }
  bool fileExists(const std::string& path) override { return inner_.fileExists(path); }
  std::string systemMessage(platform::ErrorCode code) override { return inner_.systemMessage(code); }
  // The platform's own rules for taking a target offline, with the inner port's opens.
  platform::Result<std::vector<platform::BlockHandlePtr>> takeDiskOffline(std::uint32_t disk) override {
    return inner_.takeDiskOffline(disk);
  }
  platform::Status takeVolumeOffline(platform::BlockHandle& volume) override {
    return inner_.takeVolumeOffline(volume);
  }
  platform::Status holdTarget(platform::BlockHandle& disk) override { return inner_.holdTarget(disk); }
  platform::Status keepsApart(platform::BlockHandle& file, platform::BlockHandle& device) override {
    return inner_.keepsApart(file, device);
  }

  struct Record {
    std::string name;
    platform::OpenMode mode;
  };
  [[nodiscard]] std::vector<Record> writeOpens() const;  // granted, in order; creations as WriteImage
  [[nodiscard]] std::vector<std::string> refused() const;

  static bool writes(platform::OpenMode mode) {
    return mode == platform::OpenMode::ReadWriteShared || mode == platform::OpenMode::WriteImage;
  }

 private:
  // Whether path may be created; the refusal is recorded.
  bool mayCreate(const std::string& path);

  platform::DeviceIo& inner_;
  WritePolicy mayWrite_;
  mutable std::mutex mutex_;
  std::vector<Record> writeOpens_;
  std::vector<std::string> refused_;
};

}  // namespace testsupport
