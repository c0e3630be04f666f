// SPDX-License-Identifier: GPL-3.0-or-later
// Device names ("\\.\PhysicalDrive2", "\\.\CdRom0", "\\.\E:") and the selector texts they are
// built from.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "copyengine/device_name.h"
#include "fuzz/fuzz_check.h"
#include "platform/linux/naming/logic_names.h"

namespace {

std::string nameOf(const linuxplatform::DeviceName& name) {
  using Kind = linuxplatform::DeviceName::Kind;
  switch (name.kind) {
    case Kind::PhysicalDrive:
      return "\\\\.\\PhysicalDrive" + std::to_string(name.number);
    case Kind::CdRom:
      return "\\\\.\\CdRom" + std::to_string(name.number);
    case Kind::Volume:
      return std::string("\\\\.\\") + name.letter + ":";
  }
  return {};
}

void checkRoundTrip(std::string_view text) {
  const auto parsed = linuxplatform::parseDeviceName(text);
  if (!parsed) return;
  if (parsed->kind == linuxplatform::DeviceName::Kind::Volume) {
    FUZZ_CHECK(parsed->letter >= 'A' && parsed->letter <= 'Z');
  } else {
    FUZZ_CHECK(parsed->number >= 0);
  }
  // The name written back in its usual spelling names the same device.
  const auto again = linuxplatform::parseDeviceName(nameOf(*parsed));
  FUZZ_CHECK(again && again->kind == parsed->kind && again->number == parsed->number &&
             again->letter == parsed->letter);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  checkRoundTrip(text);
  // The copy engine's names from a selector's text go to the same parser.
  checkRoundTrip(copyengine::volumeOrDiskPath(text));
  checkRoundTrip(copyengine::opticalPath(text));
  (void)copyengine::isDiskEntry(text);
  return 0;
}
