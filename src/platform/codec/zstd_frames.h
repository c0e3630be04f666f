// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A zstd file's decoded size: the sum of its frames' content sizes, found by walking every frame's
// header and block headers (and passing over skippable frames); unknown (nullopt) as soon as one
// frame does not record it.
#include <cstdint>
#include <optional>

#include "platform/codec/stored_pages.h"

namespace codec {

// Fails with kErrorZstdFramesDamaged where a header does not hold, kErrorZstdFramesTruncated where
// the file ends inside a frame, or the stored handle's own code.
[[nodiscard]] platform::Result<std::optional<std::uint64_t>> zstdDecodedSize(StoredPages& pages,
                                                                             std::uint64_t storedLength);

}  // namespace codec
