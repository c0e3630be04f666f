// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An xz file's decoded size, from the index at the end of each of its streams (liblzma's file
// information decoder, which asks for the places it reads).
#include <cstdint>

#include "platform/codec/stored_pages.h"

namespace codec {

// Fails with kErrorXzIndexDamaged where the streams' footers and indexes do not read, or the
// stored handle's own code.
[[nodiscard]] platform::Result<std::uint64_t> xzDecodedSize(StoredPages& pages, std::uint64_t storedLength);

}  // namespace codec
