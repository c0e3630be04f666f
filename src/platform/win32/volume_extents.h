// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which disks a volume lies on.
#include <vector>

#include "platform/os_result.h"
#include "platform/win32/kernel_calls.h"

namespace win32 {

// The disk number of each of the volume's extents, in the system's order. The answer's buffer
// grows until every extent fits (a spanned or striped volume has several).
platform::Result<std::vector<DWORD>> volumeDisks(KernelCalls& calls, HANDLE volume);

}  // namespace win32
