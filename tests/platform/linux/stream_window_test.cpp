// SPDX-License-Identifier: GPL-3.0-or-later
// Where a front-to-back copy has the kernel read ahead and write behind: every byte written is
// started once, waits only reach what was started, and neither side runs away.
#include "platform/linux/blockio/stream_window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace {

using linuxplatform::ByteRange;
using linuxplatform::ReadAheadWindow;
using linuxplatform::WriteBehindWindow;

constexpr std::uint64_t kMiB = 1 << 20;
constexpr std::uint64_t kChunk = 40960;

TEST(WriteBehindWindow, StartsEveryWrittenByteOnceAndKeepsAtMostTheDepthInFlight) {
  WriteBehindWindow window(4 * kMiB, 2);
  std::uint64_t startedTo = 0;
  std::uint64_t waitedTo = 0;
  std::uint64_t offset = 0;
  for (; offset < 64 * kMiB; offset += kChunk) {
    const auto step = window.afterWrite(offset, kChunk);
    if (step.start) {
      EXPECT_EQ(step.start->offset, startedTo) << "a gap or an overlap in what was started";
      EXPECT_GE(step.start->bytes, 4 * kMiB);
      startedTo = step.start->offset + step.start->bytes;
      EXPECT_EQ(startedTo, offset + kChunk);  // up to the write just made
    }
    if (step.wait) {
      EXPECT_EQ(step.wait->offset, waitedTo);
      waitedTo = step.wait->offset + step.wait->bytes;
      EXPECT_LE(waitedTo, startedTo) << "a wait for what was never started";
    }
    // Dirty and in flight: what was written and not yet waited for.
    EXPECT_LE(offset + kChunk - waitedTo, 3 * 4 * kMiB);
  }
  EXPECT_GT(waitedTo, 48 * kMiB);
}

TEST(WriteBehindWindow, AWriteElsewhereStartsAfreshThere) {
  WriteBehindWindow window(kMiB, 1);
  for (std::uint64_t offset = 0; offset < kMiB; offset += 4096) window.afterWrite(offset, 4096);
  // A jump back: nothing of the first run is waited for here (the final flush covers it), and the
  // new run is started from its own beginning.
  std::optional<ByteRange> started;
  for (std::uint64_t offset = 100 * kMiB; !started; offset += 4096) {
    const auto step = window.afterWrite(offset, 4096);
    EXPECT_FALSE(step.wait);
    started = step.start;
  }
  EXPECT_EQ(started->offset, 100 * kMiB);
  // A small write that reaches no step starts nothing.
  WriteBehindWindow fresh(kMiB, 1);
  const auto step = fresh.afterWrite(0, 512);
  EXPECT_FALSE(step.start);
  EXPECT_FALSE(step.wait);
}

TEST(ReadAheadWindow, KeepsTheWindowAheadOfSequentialReadsOneStepAtATime) {
  ReadAheadWindow window(8 * kMiB, 2 * kMiB);
  std::uint64_t askedTo = 0;
  int asks = 0;
  for (std::uint64_t offset = 0; offset < 64 * kMiB; offset += kChunk) {
    if (const auto ask = window.beforeRead(offset, kChunk)) {
      ++asks;
      EXPECT_EQ(ask->offset, askedTo) << "a gap or an overlap in what was asked for";
      askedTo = ask->offset + ask->bytes;
    }
    // Always at least the window minus one step ahead of the read's end, never more than the window.
    EXPECT_GE(askedTo, offset + kChunk + 6 * kMiB);
    EXPECT_LE(askedTo, offset + kChunk + 8 * kMiB);
  }
  EXPECT_LE(asks, 33);  // about one per step, not one per chunk
}

TEST(ReadAheadWindow, AReadElsewhereIsAskedForFromThere) {
  ReadAheadWindow window(8 * kMiB, 2 * kMiB);
  window.beforeRead(0, kChunk);
  const auto ask = window.beforeRead(500 * kMiB, 512);
  ASSERT_TRUE(ask);
  EXPECT_EQ(ask->offset, 500 * kMiB);
  EXPECT_EQ(ask->bytes, 512 + 8 * kMiB);
}

}  // namespace
