// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A zip's one file, as its central directory records it (zip64 where a field overflows), and where
// its data starts after its local header. Only what an image needs: exactly one file, stored or
// deflated, not encrypted, on one disk.
#include <cstdint>

#include "platform/codec/stored_pages.h"
#include "platform/codec/stream_decoder.h"

namespace codec {

// Fails with kErrorZipMembers, kErrorZipMethod, kErrorZipEncrypted, kErrorZipDirectoryDamaged
// (also where the file ends before its directory), or the stored handle's own code.
[[nodiscard]] platform::Result<ZipEntry> readZipEntry(StoredPages& pages, std::uint64_t storedLength);

}  // namespace codec
