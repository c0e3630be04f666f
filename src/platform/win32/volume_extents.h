// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which disks a volume lies on, and where.
#include <cstdint>
#include <vector>

#include "platform/os_result.h"
#include "platform/win32/kernel_calls.h"

namespace win32 {

struct VolumeExtent {
  DWORD disk = 0;
  std::uint64_t offset = 0;  // where on the disk it starts, in bytes
};

// Each of the volume's extents, in the system's order. The answer's buffer grows until every
// extent fits (a spanned or striped volume has several).
platform::Result<std::vector<VolumeExtent>> volumeExtents(KernelCalls& calls, HANDLE volume);
// The disk number of each extent.
platform::Result<std::vector<DWORD>> volumeDisks(KernelCalls& calls, HANDLE volume);

}  // namespace win32
