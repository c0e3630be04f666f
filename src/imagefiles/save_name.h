// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Module imagefiles: choosing the files a job reads or writes (Save As of pages 0 and 2, Browse of
// pages 1 and 3) and the system's text for an error code.
//
// Owns no state between calls: each choice works on a small struct of references to its page's
// dialog, file field and size captions.
//
// May include: its own folder, platform/vcl and the port headers (device_io, shell).
//
// Save As refuses a name that exists (with or without the extension), a volume whose free space,
// in whole GB, does not exceed the source's size, and a file system whose files cannot be as large
// as the source.
#include <cstdint>
#include <string>

#include "platform/device_io.h"
#include "platform/shell.h"
#include "platform/vcl/vcl.h"

namespace imagefiles {

struct SaveTarget {
  vcl::TSaveDialog& dialog;
  const char* filter;     // "description|pattern"
  const char* extension;  // with its dot, in lower case
  vcl::TStaticText& sourceSizeGb;
  vcl::TStaticText& sourceSizeBytes;
  vcl::TEdit& field;
};

// Shows the dialog until the user picks an acceptable name or cancels; an accepted name, with the
// extension added when it does not end in it, becomes the field's text.
void chooseSaveName(platform::DeviceIo& devices, platform::Shell& shell, const SaveTarget& target);

struct BrowseTarget {
  vcl::TOpenDialog& dialog;
  const char* filter;
  vcl::TEdit& field;
  vcl::TStaticText& sizeBytes;
  vcl::TStaticText& sizeGb;
  vcl::TStaticText& message;  // the hidden caption that keeps the open's system text
};

// Shows the open dialog; a picked name becomes the field's text and the file under it is measured
// into the size captions (their zero texts when it cannot be).
void browseImage(platform::DeviceIo& devices, const BrowseTarget& target);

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
