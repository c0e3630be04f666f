// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Sectors per chunk, by job and sector size.
#include <cstdint>

namespace copyengine {

enum class CopyKind { Save, Restore, IsoSave };

std::int32_t chunkSectors(CopyKind kind, std::int32_t sectorbytes);

}  // namespace copyengine
