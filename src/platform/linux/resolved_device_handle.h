#pragma once
// A device opened by its logic name: the open file does the I/O; this adds what only the name
// tells, the disk a volume lies on and the volume's mounts.
#include <optional>
#include <string>

#include "platform/device_io.h"

namespace linuxplatform {

class ResolvedDeviceHandle : public platform::BlockHandle {
 public:
  // volumeName: the kernel name of a volume, empty for a whole disk or an optical drive.
  ResolvedDeviceHandle(platform::BlockHandlePtr inner, std::optional<std::uint32_t> diskNumber, std::string volumeName);

  platform::Result<std::uint32_t> bytesPerSector() override { return inner_->bytesPerSector(); }
  platform::Result<std::uint64_t> length() override { return inner_->length(); }
  // A volume names the PhysicalDrive it lies on; disks and optical drives have no such extent.
  platform::Result<std::uint32_t> diskNumber() override;
  platform::ErrorCode lock() override { return inner_->lock(); }
  // A volume: every mount of it is unmounted. Other devices are not volumes.
  platform::ErrorCode dismount() override;
  platform::Result<std::size_t> readAt(std::uint64_t offset, void* buffer, std::size_t bytes) override {
    return inner_->readAt(offset, buffer, bytes);
  }
  platform::Result<std::size_t> writeAt(std::uint64_t offset, const void* buffer, std::size_t bytes) override {
    return inner_->writeAt(offset, buffer, bytes);
  }
  platform::ErrorCode flush() override { return inner_->flush(); }
  platform::ErrorCode close() override { return inner_->close(); }

 private:
  platform::BlockHandlePtr inner_;
  std::optional<std::uint32_t> diskNumber_;
  std::string volumeName_;
};

}  // namespace linuxplatform
