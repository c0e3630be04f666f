// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A save's image written zstd-compressed into the new file beneath: level 3, one worker per core,
// a checksum, and the decoded size in the frame's header once expectLength has told it. The
// compressed bytes go to the file in large pieces at increasing offsets.
#include "platform/device_io.h"

namespace codec {

// nullptr where this build has no zstd or the compressor cannot be set up.
[[nodiscard]] platform::BlockHandlePtr makeZstdEncodingHandle(platform::BlockHandlePtr created);

}  // namespace codec
