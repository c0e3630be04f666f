// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A save's image written zstd-compressed into the new file beneath: level 3, workers within the
// encoder's memory budget (zstd_encoder_shape.h), a checksum, and the decoded size in the frame's
// header once expectLength has told it. The compressed bytes go to the file at increasing offsets,
// built in the file's own room where it offers some (a write ring), else in pieces of 1 MiB. The
// compressor's memory goes once the frame has ended.
#include "platform/device_io.h"

namespace codec {

// nullptr where this build has no zstd or the compressor cannot be set up.
[[nodiscard]] platform::BlockHandlePtr makeZstdEncodingHandle(platform::BlockHandlePtr created);

}  // namespace codec
