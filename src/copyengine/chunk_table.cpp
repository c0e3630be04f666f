// SPDX-License-Identifier: GPL-3.0-or-later
#include "copyengine/chunk_table.h"

namespace copyengine {

// The result counts sectors, not bytes: a restore moves 40960 bytes at 512 (80), 2048 (20) and
// 4096 (10) alike. IsoSave ignores the sector size.
std::int32_t chunkSectors(CopyKind kind, std::int32_t sectorbytes) {
  switch (kind) {
    case CopyKind::IsoSave:
      return 10;
    case CopyKind::Save:
      if (sectorbytes == 2048) return 8;
      if (sectorbytes == 4096) return 4;
      return 80;
    case CopyKind::Restore:
      if (sectorbytes == 2048) return 20;
      if (sectorbytes == 4096) return 10;
      return 80;
  }
  return 80;
}

}  // namespace copyengine
