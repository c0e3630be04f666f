// SPDX-License-Identifier: GPL-3.0-or-later
// "Browse..." of pages 1 and 3: the file to read, and its size.
#include <string>

#include "imagefiles/save_name.h"
#include "platform/page_texts.h"
#include "platform/units.h"

namespace imagefiles {

void browseImage(platform::DeviceIo& devices, const BrowseTarget& target) {
  target.dialog.Filter = target.filter;
  if (!target.dialog.Execute() || target.dialog.FileName.empty()) return;
  target.field.Text = target.dialog.FileName;

  // The field's change handler has run; the file is opened under the field's text.
  const std::string name = target.field.Text;
  platform::Result<platform::BlockHandlePtr> file = devices.open(name, platform::OpenMode::ReadShared);
  const std::string text = systemmessage(devices, file.error);
  platform::Result<std::uint64_t> length = platform::Result<std::uint64_t>::failure(file.error);
  if (file.ok()) length = file.value->length();

  if (length.ok()) {
    // The length is a signed 64-bit figure; whole GB are kept in 32 bits.
    const auto bytes = static_cast<std::int64_t>(length.value);
    target.sizeBytes.Caption = std::to_string(bytes);
    target.sizeGb.Caption =
        std::to_string(static_cast<std::int32_t>(bytes / static_cast<std::int64_t>(platform::kGigabyte)));
  } else {
    // Unknown length: the captions show their zero texts, which stand for nothing measured.
    target.sizeBytes.Caption = platform::kZero15;
    target.sizeGb.Caption = platform::kZero5;
  }
  target.message.Caption = text;
  // Only read from: its close has nothing to lose.
  if (file.ok()) static_cast<void>(file.value->close());
}

std::string systemmessage(platform::DeviceIo& devices, platform::ErrorCode code) { return devices.systemMessage(code); }

}  // namespace imagefiles
