// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Opening a candidate device, measuring it and reading its first sector: the test that decides
// whether it is listed.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/device_io.h"

namespace discovery {

struct ProbedDevice {
  std::uint32_t bytepersector = 0;
  std::uint64_t length = 0;
};

// The device's sector size and length when it opens, both queries succeed, its sector size is
// listable and its first sector reads whole; nullopt otherwise (no message: absent letters,
// empty drives and disk numbers without a disk simply yield nothing). The handle is closed
// before returning.
[[nodiscard]] std::optional<ProbedDevice> probeDevice(platform::DeviceIo& devices, const std::string& name);

}  // namespace discovery
