// SPDX-License-Identifier: GPL-3.0-or-later
#include "discovery/device_probe.h"

#include <vector>

#include "discovery/device_figures.h"

namespace discovery {

std::optional<ProbedDevice> probeDevice(platform::DeviceIo& devices, const std::string& name) {
  auto opened = devices.open(name, platform::OpenMode::Probe);
  if (!opened.ok() || !opened.value) return std::nullopt;
  const platform::BlockHandlePtr handle = std::move(opened.value);

  const auto sectorSize = handle->bytesPerSector();
  const auto length = handle->length();
  std::optional<ProbedDevice> probed;
  if (sectorSize.ok() && length.ok() && isListableSectorSize(sectorSize.value)) {
    // A medium that cannot give its first sector whole (no card, no disc, unreadable) is no
    // candidate, whatever its queries said.
    std::vector<std::uint8_t> sector(sectorSize.value);
    const auto read = handle->readAt(0, sector.data(), sector.size());
    if (read.ok() && read.value == sector.size()) probed = ProbedDevice{sectorSize.value, length.value};
  }
  static_cast<void>(handle->close());  // a probe only read
  return probed;
}

}  // namespace discovery
