// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Discs written track-at-once report run-out sectors after their data that no drive can read. An
// ISO save of such a disc ends at the end of its ISO 9660 volume when the reads past it fail.
#include <cstdint>

#include "copyengine/copy_job.h"
#include "platform/device_io.h"

namespace copyengine {

// The sector at which the disc's ISO 9660 volume ends, read from its primary volume descriptor,
// when sectors follow it up to the job's total and all of them fit one read of the job's buffer.
// 0 when the disc has no descriptor, its volume reaches the total, or more follows than a run-out
// (then the whole disc is data and every sector must read).
std::int64_t runOutEnd(const CopyJob& job, platform::BlockHandle& disc);

}  // namespace copyengine
