// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Compressed images: what a file's first bytes say it is, a handle that reads a compressed image
// as its decoded bytes, and one that writes a save zstd-compressed. Shared by every platform; a
// format whose library a build lacks is refused with a text that names the formats that work.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/device_io.h"

namespace codec {

enum class Format { Raw, Zstd, Xz, Gzip, Bzip2, Zip };

// The format a file's first bytes (its magic number) say it is; Raw when they name none.
[[nodiscard]] Format detectFormat(const std::uint8_t* head, std::size_t bytes);
// "zstd", "xz", "gzip", "bzip2", "zip" ("raw" for Raw).
[[nodiscard]] const char* formatName(Format format);
// Whether this build decodes the format (Raw always).
[[nodiscard]] bool canRead(Format format);
// Whether this build writes .dskraw.zst.
[[nodiscard]] bool canWriteZstd();

// Reads the first bytes of an image opened to be read and returns it as it is when it is raw, or
// wrapped in a decoding handle (see platform::BlockHandle::storedImage). Measuring a format that
// records its decoded size reads that record here. Fails, with the stored handle closed, where the
// format cannot be read in this build or its header does not hold; the codes are the codec's
// (platform::kCodecErrorFirst..Last), whose texts codecMessage gives.
[[nodiscard]] platform::Result<platform::BlockHandlePtr> openDecoded(platform::BlockHandlePtr stored);
// Like openDecoded, but the image must be in the given format (a save's own read-back): a file of
// any other kind fails with kErrorImageDamaged.
[[nodiscard]] platform::Result<platform::BlockHandlePtr> openDecodedAs(platform::BlockHandlePtr stored, Format format);

// A new, empty file's handle, wrapped to write its image zstd-compressed: level 3, workers within
// the encoder's memory budget (kEncoderMemory), the decoded size (expectLength) recorded in the frame. Writes come in
// order from offset 0; flush() ends the frame and flushes the file.
[[nodiscard]] platform::Result<platform::BlockHandlePtr> zstdEncoded(platform::BlockHandlePtr created);

// The text of a codec's code (kErrorImageDamaged, kErrorSizeUnknown, kErrorCompressionUnavailable
// and the codec's own), naming the formats this build reads where one is refused; empty for any
// other code.
[[nodiscard]] std::string codecMessage(platform::ErrorCode code);

}  // namespace codec
