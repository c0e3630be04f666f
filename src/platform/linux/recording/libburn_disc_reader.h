// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The disc a burn has just written, read back through libburn: an optical drive's sectors as the
// drive reads them from the medium, or a pseudo-drive's file once its pages have left the cache.
#include <cstdint>
#include <memory>

#include "platform/linux/recording/libburn_drive.h"
#include "platform/recording.h"

namespace linuxplatform {

class LibburnDiscReader final : public platform::DiscReader {
 public:
  // The drive, grabbed. Success with no reader when its role cannot read (a write-only file or
  // a pipe).
  static platform::ServiceResult<std::unique_ptr<platform::DiscReader>> open(std::unique_ptr<LibburnDrive> drive);

  platform::ServiceStatus read(std::int64_t first, std::int32_t count, std::uint8_t* buffer) override;

 private:
  explicit LibburnDiscReader(std::unique_ptr<LibburnDrive> drive) : drive_(std::move(drive)) {}
  std::unique_ptr<LibburnDrive> drive_;
};

}  // namespace linuxplatform
