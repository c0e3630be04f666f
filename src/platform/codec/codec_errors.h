// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The codec's own codes, beside the three the device port names (kErrorImageDamaged,
// kErrorSizeUnknown, kErrorCompressionUnavailable). codecMessage gives their texts.
#include "platform/device_io.h"

namespace codec {

// An image of a format this build does not read: one code per format, so the text can name it.
constexpr platform::ErrorCode kErrorZstdUnavailable = 0x20000103;
constexpr platform::ErrorCode kErrorXzUnavailable = 0x20000104;
constexpr platform::ErrorCode kErrorGzipUnavailable = 0x20000105;
constexpr platform::ErrorCode kErrorBzip2Unavailable = 0x20000106;
constexpr platform::ErrorCode kErrorZipUnavailable = 0x20000107;

// A zip that holds more or fewer than one file.
constexpr platform::ErrorCode kErrorZipMembers = 0x20000108;
// A zip member compressed otherwise than stored or deflated.
constexpr platform::ErrorCode kErrorZipMethod = 0x20000109;
// An encrypted zip member.
constexpr platform::ErrorCode kErrorZipEncrypted = 0x2000010A;

// The record that says where the data lies or how long it decodes does not read: found on opening,
// before any of the image is decoded.
constexpr platform::ErrorCode kErrorZipDirectoryDamaged = 0x2000010B;
constexpr platform::ErrorCode kErrorZstdFramesDamaged = 0x2000010C;
constexpr platform::ErrorCode kErrorZstdFramesTruncated = 0x2000010D;
constexpr platform::ErrorCode kErrorXzIndexDamaged = 0x2000010E;
// An xz file of more streams or blocks than its measure walks (see xzDecodedSize).
constexpr platform::ErrorCode kErrorXzIndexTooLarge = 0x20000113;
// A zip whose file's local header says other than its central directory (its name, method, CRC-32
// or sizes).
constexpr platform::ErrorCode kErrorZipHeadersDisagree = 0x20000114;

// A compressed save written out of order (its writes come from offset 0 on, one after the other).
constexpr platform::ErrorCode kErrorWriteOutOfOrder = 0x2000010F;
// The compressor refused the data (failureText says why).
constexpr platform::ErrorCode kErrorCompressionFailed = 0x20000110;
// A decoding or encoding handle used for what it does not do (a write to an image being read, a
// read of one being written), or after its close.
constexpr platform::ErrorCode kErrorNotSupported = 0x20000111;
constexpr platform::ErrorCode kErrorHandleClosed = 0x20000112;

}  // namespace codec
