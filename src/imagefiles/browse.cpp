// SPDX-License-Identifier: GPL-3.0-or-later
// "Browse..." of pages 1 and 3: the size of the file to read.
#include <optional>
#include <string>

#include "imagefiles/save_name.h"

namespace imagefiles {

ImageMeasure measureImage(platform::DeviceIo& devices, const std::string& name) {
  platform::Result<platform::BlockHandlePtr> file = devices.open(name, platform::OpenMode::ReadShared);
  ImageMeasure measure{std::nullopt, systemmessage(devices, file.error), {}, false};
  platform::Result<std::uint64_t> length = platform::Result<std::uint64_t>::failure(file.error);
  if (file.ok()) length = file.value->length();
  // The length is a signed 64-bit figure.
  if (length.ok()) measure.bytes = static_cast<std::int64_t>(length.value);
  // Only read from: its close has nothing to lose.
  if (file.ok()) static_cast<void>(file.value->close());
  return measure;
}

ImageMeasure measureRestoreImage(platform::DeviceIo& devices, const std::string& name) {
  platform::Result<platform::BlockHandlePtr> file = devices.open(name, platform::OpenMode::ReadImage);
  ImageMeasure measure{std::nullopt, systemmessage(devices, file.error), {}, false};
  if (!file.ok()) return measure;
  const std::optional<platform::StoredImage> stored = file.value->storedImage();
  if (stored) measure.compression = stored->format;
  if (stored && !stored->sizeKnown) {
    measure.sizeUnknown = true;
  } else if (const platform::Result<std::uint64_t> length = file.value->length(); length.ok()) {
    measure.bytes = static_cast<std::int64_t>(length.value);
  } else {
    measure.openText = systemmessage(devices, length.error);
  }
  static_cast<void>(file.value->close());  // only read from
  return measure;
}

std::string systemmessage(platform::DeviceIo& devices, platform::ErrorCode code) { return devices.systemMessage(code); }

}  // namespace imagefiles
