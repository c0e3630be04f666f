// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Buffered writes' early write-out: the system calls behind a WriteBehindStep. Waiting on a range
// takes the descriptor's write error with it (the kernel reports it once per open file, and a later
// fsync then succeeds), so whatever the wait meets is the caller's to report: it is the only word
// the copy will ever get of that failure.
#include "platform/linux/blockio/stream_window.h"
#include "platform/os_result.h"

namespace linuxplatform {

struct WriteOutResult {
  platform::ErrorCode error = platform::kSuccess;  // a write that failed in the ranges started or waited for
  bool works = true;  // false where the descriptor takes no early write-out at all (a pipe)
};

WriteOutResult writeOutStep(int fd, const WriteBehindStep& step);

}  // namespace linuxplatform
