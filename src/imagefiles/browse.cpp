// SPDX-License-Identifier: GPL-3.0-or-later
// "Browse..." of pages 1 and 3: the size of the file to read.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "imagefiles/save_name.h"

namespace imagefiles {

ImageMeasure measureImage(platform::DeviceIo& devices, const std::string& name) {
  platform::Result<platform::BlockHandlePtr> file = devices.open(name, platform::OpenMode::ReadShared);
  ImageMeasure measure{std::nullopt, systemmessage(devices, file.error), {}, false, {}, nullptr};
  platform::Result<std::uint64_t> length = platform::Result<std::uint64_t>::failure(file.error);
  if (file.ok()) length = file.value->length();
  // The length is a signed 64-bit figure.
  if (length.ok()) measure.bytes = static_cast<std::int64_t>(length.value);
  // Only read from: its close has nothing to lose.
  if (file.ok()) static_cast<void>(file.value->close());
  return measure;
}

namespace {

// Enough decoded bytes for the decoder to have read its headers and set itself up.
constexpr std::size_t kFirstBytes = 4096;

bool isCodecRefusal(platform::ErrorCode code) {
  return code >= platform::kCodecErrorFirst && code <= platform::kCodecErrorLast;
}

// Why a compressed image's first bytes do not decode; empty when they do.
std::string firstBytesFailure(platform::DeviceIo& devices, platform::BlockHandle& image) {
  std::vector<std::uint8_t> first(kFirstBytes);
  const platform::Result<std::size_t> read = image.readAt(0, first.data(), first.size());
  if (read.ok()) return {};
  const std::string words = image.failureText();
  return words.empty() ? systemmessage(devices, read.error) : words;
}

}  // namespace

ImageMeasure measureRestoreImage(platform::DeviceIo& devices, const std::string& name) {
  platform::Result<platform::BlockHandlePtr> file = devices.open(name, platform::OpenMode::ReadImage);
  ImageMeasure measure{std::nullopt, systemmessage(devices, file.error), {}, false, {}, nullptr};
  if (!file.ok()) {
    if (isCodecRefusal(file.error)) measure.unreadable = measure.openText;
    return measure;
  }
  const std::optional<platform::StoredImage> stored = file.value->storedImage();
  if (stored) {
    measure.compression = stored->format;
    measure.unreadable = firstBytesFailure(devices, *file.value);
    if (!measure.unreadable.empty()) {
      static_cast<void>(file.value->close());  // only read from
      return measure;
    }
  }
  if (stored && !stored->sizeKnown) {
    measure.sizeUnknown = true;
  } else if (const platform::Result<std::uint64_t> length = file.value->length(); length.ok()) {
    measure.bytes = static_cast<std::int64_t>(length.value);
  } else {
    measure.openText = systemmessage(devices, length.error);
  }
  measure.opened = std::move(file.value);
  return measure;
}

std::string systemmessage(platform::DeviceIo& devices, platform::ErrorCode code) { return devices.systemMessage(code); }

}  // namespace imagefiles
