// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/blockio/stream_window.h"

#include <algorithm>

namespace linuxplatform {

std::optional<ByteRange> ReadAheadWindow::beforeRead(std::uint64_t offset, std::uint64_t bytes) {
  if (!started_ || offset != next_) {
    started_ = true;
    asked_ = offset;
  }
  next_ = offset + bytes;
  // Asked for again once less than the window minus a step lies ahead: one call per step.
  if (asked_ >= next_ + window_ - step_) return std::nullopt;
  const std::uint64_t from = std::max(asked_, offset);
  const std::uint64_t to = next_ + window_;
  asked_ = to;
  return ByteRange{from, to - from};
}

WriteBehindStep WriteBehindWindow::afterWrite(std::uint64_t offset, std::uint64_t bytes) {
  if (offset != next_) {
    // What was written before is left to the final flush.
    started_ = offset;
    waited_ = offset;
  }
  next_ = offset + bytes;
  WriteBehindStep step;
  if (next_ - started_ < step_) return step;
  step.start = ByteRange{started_, next_ - started_};
  started_ = next_;
  const std::uint64_t inFlight = step_ * depth_;
  if (started_ - waited_ > inFlight) {
    const std::uint64_t to = started_ - inFlight;
    step.wait = ByteRange{waited_, to - waited_};
    waited_ = to;
  }
  return step;
}

}  // namespace linuxplatform
