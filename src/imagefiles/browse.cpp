// SPDX-License-Identifier: GPL-3.0-or-later
// "Browse..." of pages 1 and 3: the size of the file to read.
#include <string>

#include "imagefiles/save_name.h"

namespace imagefiles {

ImageMeasure measureImage(platform::DeviceIo& devices, const std::string& name) {
  platform::Result<platform::BlockHandlePtr> file = devices.open(name, platform::OpenMode::ReadShared);
  ImageMeasure measure{std::nullopt, systemmessage(devices, file.error)};
  platform::Result<std::uint64_t> length = platform::Result<std::uint64_t>::failure(file.error);
  if (file.ok()) length = file.value->length();
  // The length is a signed 64-bit figure.
  if (length.ok()) measure.bytes = static_cast<std::int64_t>(length.value);
  // Only read from: its close has nothing to lose.
  if (file.ok()) static_cast<void>(file.value->close());
  return measure;
}

std::string systemmessage(platform::DeviceIo& devices, platform::ErrorCode code) { return devices.systemMessage(code); }

}  // namespace imagefiles
