// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a front-to-back copy should have the kernel work ahead of it and behind it, worked out
// from the transfers alone (the handle makes the system calls):
// - read-ahead: the range of the source that should be asked for now, so the device reads the
//   next MiBs while the copy works on this chunk;
// - write-behind: the range of the destination whose write-out should start now, and the older
//   range whose write-out must be waited for, so dirty data stays bounded and the final flush
//   has little left to do.
// A transfer that does not follow the previous one starts the window afresh there.
#include <cstdint>
#include <optional>

namespace linuxplatform {

struct ByteRange {
  std::uint64_t offset = 0;
  std::uint64_t bytes = 0;
  friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

class ReadAheadWindow {
 public:
  // window: how far ahead of the position reads are asked for; step: how much is asked at once.
  ReadAheadWindow(std::uint64_t window, std::uint64_t step) : window_(window), step_(step) {}
  // A read of bytes at offset is about to be made: the range to ask for first, if any.
  std::optional<ByteRange> beforeRead(std::uint64_t offset, std::uint64_t bytes);

 private:
  std::uint64_t window_;
  std::uint64_t step_;
  std::uint64_t next_ = 0;   // where the next sequential read starts
  std::uint64_t asked_ = 0;  // everything before this was asked for
  bool started_ = false;
};

struct WriteBehindStep {
  std::optional<ByteRange> start;  // start writing this out, without waiting
  std::optional<ByteRange> wait;   // wait until this, started before, is on the medium
};

class WriteBehindWindow {
 public:
  // step: how much is started at once; depth: how many started steps may be in flight before the
  // oldest is waited for.
  WriteBehindWindow(std::uint64_t step, std::uint64_t depth) : step_(step), depth_(depth) {}
  // A write of bytes at offset has been made.
  WriteBehindStep afterWrite(std::uint64_t offset, std::uint64_t bytes);

 private:
  std::uint64_t step_;
  std::uint64_t depth_;
  std::uint64_t next_ = 0;     // where the next sequential write starts
  std::uint64_t started_ = 0;  // everything of this run of writes before here was started
  std::uint64_t waited_ = 0;   // everything of this run of writes before here was waited for
};

}  // namespace linuxplatform
