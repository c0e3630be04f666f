// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Module imagefiles: the rules for the files a job reads or writes (the name Save As may take, the
// size Browse measures) and the system's text for an error code. It takes and returns plain
// values; the dialogs, fields and captions they fill are the window's (ui/file_choice.cpp).
//
// May include: its own folder and the port headers (device_io, shell).
//
// Save As refuses a name that exists (with or without the extension), a volume whose free space,
// in whole GB, does not exceed the source's size, and a file system whose files cannot be as large
// as the source.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/device_io.h"
#include "platform/shell.h"

namespace imagefiles {

// What Browse learns of a picked file: its length, when it opens and has one, and the system's
// text for how the open went (the window keeps it in a hidden caption).
struct ImageMeasure {
  std::optional<std::int64_t> bytes;
  std::string openText;
  // An image to restore: the compression its first bytes name ("zstd", "gzip"...; empty for a raw
  // one), and whether it records no size, so bytes stays empty while the image is readable.
  std::string compression;
  bool sizeUnknown = false;
  // An image to restore that will not be read: the codec's text for why (damaged, truncated, a
  // format this system does not read, more memory than a decoder is given). Nothing starts on it.
  std::string unreadable;
  // An image to restore as the measure opened it, for the job to read without measuring it again;
  // empty when it did not open or will not be read.
  platform::BlockHandlePtr opened;
};
// A file measured as it is stored (page 3's ISO).
[[nodiscard]] ImageMeasure measureImage(platform::DeviceIo& devices, const std::string& name);
// An image to restore, measured as the restore will read it: a compressed one by the size it
// decodes to, where it records it, and its first bytes decoded, so that an image whose start does
// not decode is said so before anything starts.
[[nodiscard]] ImageMeasure measureRestoreImage(platform::DeviceIo& devices, const std::string& name);

// The operating system's message text for an error code.
[[nodiscard]] std::string systemmessage(platform::DeviceIo& devices, platform::ErrorCode code);

// The name as it goes into the field: unchanged when its end equals the extension regardless of
// letter case, otherwise with the extension appended.
std::string withExtension(const std::string& name, const std::string& extension);

// Why a name may not be written, or nullptr when it may: the name exists (as given, or with the
// extension), the free space of its volume in whole GB does not exceed the source's whole GB, or
// its file system cannot hold a file of the source's bytes. The text is shown with the caption
// kRefusalCaption.
const char* saveNameRefusal(platform::DeviceIo& devices, platform::Shell& shell, const std::string& name,
                            const std::string& extension, std::int32_t sourceSizeGb, double sourceSizeBytes);
inline constexpr const char* kRefusalCaption = "Error";

// Free bytes in whole GB as the size check compares them: rounded down, kept in 32 bits.
std::int32_t wholeGigabytes(std::uint64_t bytes);

}  // namespace imagefiles
