// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/blockio/write_out.h"

#include <fcntl.h>

#include <cerrno>

namespace linuxplatform {

namespace {

int syncRange(int fd, const ByteRange& range, unsigned int flags) {
  int done = 0;
  do {
    done = ::sync_file_range(fd, static_cast<off_t>(range.offset), static_cast<off_t>(range.bytes), flags);
  } while (done != 0 && errno == EINTR);
  return done == 0 ? 0 : errno;
}

// EINVAL and ESPIPE are taken to mean that the descriptor has no early write-out, not that data
// was lost.
bool unsupported(int error) { return error == EINVAL || error == ESPIPE; }

}  // namespace

WriteOutResult writeOutStep(int fd, const WriteBehindStep& step) {
  if (step.start) {
    // This flag alone starts the write without waiting for it to finish.
    if (const int error = syncRange(fd, *step.start, SYNC_FILE_RANGE_WRITE); error != 0) {
      if (unsupported(error)) return {platform::kSuccess, false};
      return {static_cast<platform::ErrorCode>(error), true};
    }
  }
  if (step.wait) {
    // The three flags together wait for writes under way, start what is still dirty and wait for
    // that too, so an error surfaces here.
    const int error =
        syncRange(fd, *step.wait, SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    if (unsupported(error)) return {platform::kSuccess, false};
    if (error != 0) return {static_cast<platform::ErrorCode>(error), true};
  }
  return {};
}

}  // namespace linuxplatform
