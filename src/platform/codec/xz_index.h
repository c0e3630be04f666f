// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An xz file's decoded size, from the index at the end of each of its streams, walked from the
// file's end back (liblzma reads each footer, index and header).
#include <cstdint>

#include "platform/codec/stored_pages.h"

namespace codec {

// Fails with kErrorXzIndexDamaged where the streams' footers and indexes do not read,
// kErrorXzIndexTooLarge where the file holds more streams or blocks than an image has, or the
// stored handle's own code.
[[nodiscard]] platform::Result<std::uint64_t> xzDecodedSize(StoredPages& pages, std::uint64_t storedLength);

}  // namespace codec
