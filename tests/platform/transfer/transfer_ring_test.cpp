// SPDX-License-Identifier: GPL-3.0-or-later
// The transfer rings both platforms stand on, over a medium in memory: every byte is handed over
// in order however the transfers end, each end-of-data rule asks nothing it must not, a failure
// ends a read ring where it happened and is kept by a write ring for every later call, and an
// abandon or a ring's end cancels what a dead medium holds and leaves nothing written after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/transfer/memory_transfers.h"
#include "platform/transfer/read_ahead_ring.h"
#include "platform/transfer/write_behind_ring.h"
#include "platform/transfer/zero_runs.h"

namespace ringtest {
namespace {

using transfer::ReadAheadRing;
using transfer::ReadEnd;
using transfer::StreamShape;
using transfer::WriteBehindRing;
using transfer::ZeroSkip;

constexpr std::size_t kBlock = 64 * 1024;
constexpr StreamShape kShape{kBlock, 3, 3};

std::vector<std::byte> pattern(std::size_t count, unsigned seed) {
  std::vector<std::byte> out(count);
  for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::byte>((i * 31 + seed) ^ (i >> 11) ^ 0x5A);
  return out;
}

// Earlier blocks take longer: transfers in flight together end in the reverse order.
std::chrono::microseconds laterFirst(std::uint64_t offset) {
  return std::chrono::microseconds(3000 - static_cast<long>(offset / kBlock % 3) * 1000);
}

std::vector<std::byte> takeAll(ReadAheadRing& ring, std::size_t chunk) {
  std::vector<std::byte> out;
  std::vector<std::byte> buffer(chunk);
  for (;;) {
    const std::size_t got = ring.take(buffer.data(), chunk);
    out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
    if (got < chunk) return out;
  }
}

std::unique_ptr<ReadAheadRing> readRing(Medium& medium, std::uint64_t from, std::uint64_t end, ReadEnd rule,
                                        StreamShape shape = kShape) {
  return std::make_unique<ReadAheadRing>(std::make_unique<MemoryTransfers>(medium), from, end, rule, shape);
}

std::unique_ptr<WriteBehindRing> writeRing(Medium& medium, std::uint64_t from, StreamShape shape = kShape,
                                           ZeroSkip skip = ZeroSkip::None) {
  return std::make_unique<WriteBehindRing>(std::make_unique<MemoryTransfers>(medium), from, skip, shape);
}

// Waits until a transfer hangs in the dead part of the medium.
void waitForAHeldTransfer(Medium& medium) {
  std::unique_lock lock(medium.mutex);
  ASSERT_TRUE(medium.changed.wait_for(lock, std::chrono::seconds(10), [&medium]() { return !medium.held.empty(); }));
}

TEST(ReadAheadRing, HandsOverEveryByteInOrderUnderEachEndRule) {
  struct Case {
    ReadEnd rule;
    std::size_t size;
    std::uint64_t from;
    std::size_t chunk;
    std::size_t mostPerCall;  // short reads, carried on
  };
  // Chunks that do not divide the blocks; starts and ends off the alignment; more blocks than the
  // ring holds; a range shorter than one block.
  const std::size_t odd = 7 * kBlock + 3 * 4096 + 1234;
  for (const Case c :
       {Case{ReadEnd::ShortRead, odd, 40960, 40960, 1U << 30}, Case{ReadEnd::ShortRead, odd, 512, 1536, 5000},
        Case{ReadEnd::Exact, odd - 1234, 40960, 16384, 1U << 30}, Case{ReadEnd::Exact, 5 * kBlock, 512, 1536, 5000},
        Case{ReadEnd::AlignedUp, odd, 40960, 40960, 1U << 30},
        Case{ReadEnd::AlignedUp, kBlock / 2 + 777, 0, 40960, 1U << 30}}) {
    SCOPED_TRACE(testing::Message() << "rule " << static_cast<int>(c.rule) << " size " << c.size << " from " << c.from);
    Medium medium;
    medium.bytes = pattern(c.size, 1);
    medium.mostPerCall = c.mostPerCall;
    medium.delay = laterFirst;
    // A device refuses a read past its end; a file past the cache one past its last aligned sector.
    if (c.rule == ReadEnd::Exact) medium.readable = c.size;
    if (c.rule == ReadEnd::AlignedUp) medium.readable = (c.size + 4095) / 4096 * 4096;
    const auto ring = readRing(medium, c.from, c.size, c.rule);
    EXPECT_EQ(ring->position(), c.from);
    const std::vector<std::byte> taken = takeAll(*ring, c.chunk);
    EXPECT_TRUE(taken ==
                std::vector<std::byte>(medium.bytes.begin() + static_cast<std::ptrdiff_t>(c.from), medium.bytes.end()))
        << "took " << taken.size();
    EXPECT_EQ(ring->position(), c.size);
    std::byte past{};
    EXPECT_EQ(ring->take(&past, 1), 0U);
    for (const Transfer& read : medium.startedNow()) {
      EXPECT_LE(read.offset + read.bytes, medium.readable) << "asked past what may be read, at " << read.offset;
      if (c.rule != ReadEnd::ShortRead) {
        EXPECT_LT(read.offset, c.size) << "asked again once the data was in";
      }
    }
  }
}

TEST(ReadAheadRing, EndsExactlyWhereAReadFailsAndStaysEnded) {
  Medium medium;
  medium.bytes = pattern(8 * kBlock, 2);
  medium.failAt = 3 * kBlock + 100;
  const auto ring = readRing(medium, 0, medium.bytes.size(), ReadEnd::ShortRead);
  const std::vector<std::byte> taken = takeAll(*ring, 40960);
  // The blocks before the failing one, and nothing of it: the copy reads that part itself.
  EXPECT_TRUE(taken == std::vector<std::byte>(medium.bytes.begin(), medium.bytes.begin() + 3 * kBlock))
      << "took " << taken.size();
  std::byte byte{};
  EXPECT_EQ(ring->take(&byte, 1), 0U);
  EXPECT_EQ(ring->position(), 3 * kBlock);
}

TEST(ReadAheadRing, ItsEndCancelsTheReadsADeadMediumHolds) {
  Medium medium;
  medium.bytes = pattern(8 * kBlock, 3);
  medium.holdFrom = 2 * kBlock;
  auto ring = readRing(medium, 0, medium.bytes.size(), ReadEnd::Exact);
  std::vector<std::byte> first(2 * kBlock);
  ASSERT_EQ(ring->take(first.data(), first.size()), first.size());
  waitForAHeldTransfer(medium);  // then the ring ends
  ring.reset();
  EXPECT_GT(medium.cancels, 0);
  EXPECT_TRUE(medium.held.empty());
}

TEST(WriteBehindRing, WritesEveryByteInPlaceStartingTheBlocksInTheOrderHandedOver) {
  struct Case {
    std::uint64_t from;
    // The sizes put one after another: negative ones are built in the ring's room; 0 asks for a
    // finish there.
    std::vector<long> puts;
    std::size_t mostPerCall;
  };
  for (const Case& c :
       {Case{40960, {40960, 40960, 40960, 0, 40960, 16384, 512, 512, 512}, 1U << 30},
        Case{512, {static_cast<long>(kBlock), 3 * static_cast<long>(kBlock) + 100, 7}, 5000},
        Case{40960, {-40960, -40960, 40960, -24576, -40960, -4096, 7, -40960, -512, 512, -512}, 1U << 30},
        Case{0, {4096, 4096 * 40, 1234}, 1U << 30}}) {
    SCOPED_TRACE(c.from);
    Medium medium;
    medium.bytes = pattern(static_cast<std::size_t>(c.from), 9);
    medium.mostPerCall = c.mostPerCall;
    medium.delay = laterFirst;
    std::vector<std::byte> expected = medium.bytes;
    const auto ring = writeRing(medium, c.from);
    unsigned seed = 2;
    for (const long size : c.puts) {
      if (size == 0) {
        EXPECT_EQ(ring->finish(), platform::kSuccess);
        continue;
      }
      const std::vector<std::byte> part = pattern(static_cast<std::size_t>(std::labs(size)), seed++);
      if (size > 0) {
        EXPECT_EQ(ring->put(part.data(), part.size()), platform::kSuccess);
      } else {
        void* room = ring->space(part.size());
        ASSERT_NE(room, nullptr);
        std::memcpy(room, part.data(), part.size());
        EXPECT_EQ(ring->commit(part.size()), platform::kSuccess);
      }
      expected.insert(expected.end(), part.begin(), part.end());
      EXPECT_EQ(ring->position(), expected.size());
    }
    // Never split: no room larger than a block, nor than the limit.
    EXPECT_EQ(ring->space(kBlock + 1), nullptr);
    EXPECT_EQ(ring->space(transfer::kSpaceRoom + 1), nullptr);
    EXPECT_EQ(ring->finish(), platform::kSuccess);
    EXPECT_TRUE(medium.contents() == expected) << medium.bytes.size() << " bytes";
    // Each block's first transfer starts after the one of the block handed over before it.
    std::uint64_t lastBlockStart = 0;
    std::uint64_t reached = 0;
    for (const Transfer& write : medium.startedNow()) {
      if (write.offset < reached) continue;  // the rest of a short write
      EXPECT_GE(write.offset, lastBlockStart);
      lastBlockStart = write.offset;
      reached = write.offset + write.bytes;
    }
  }
}

TEST(WriteBehindRing, KeepsTheFirstFailureForEveryLaterCallAndWritesNothingHandedOverAfterIt) {
  struct Case {
    const char* what;
    bool movesNothing;
    platform::ErrorCode code;
  };
  for (const Case c : {Case{"a failing write", false, 23}, Case{"a write that moves nothing", true, kNoRoom}}) {
    SCOPED_TRACE(c.what);
    Medium medium;
    medium.failAt = c.movesNothing ? kNever : kBlock + 5;
    medium.writesMoveNothing = c.movesNothing;
    // One writer: the blocks are written one after another, so every block after the failing
    // one is handed over after its failure.
    const auto ring = writeRing(medium, 0, {kBlock, 3, 1});
    const std::vector<std::byte> data = pattern(kBlock, 4);
    platform::ErrorCode met = platform::kSuccess;
    for (int i = 0; i < 8 && met == platform::kSuccess; ++i) met = ring->put(data.data(), data.size());
    if (met == platform::kSuccess) met = ring->finish();
    EXPECT_EQ(met, c.code);
    EXPECT_EQ(ring->put(data.data(), 10), c.code);
    EXPECT_EQ(ring->finish(), c.code);
    EXPECT_EQ(ring->finish(), c.code) << "once failed, it stays failed";
    const std::uint64_t failedBlock = c.movesNothing ? 0 : kBlock;
    for (const Transfer& write : medium.startedNow()) EXPECT_LE(write.offset, failedBlock);
  }
}

TEST(WriteBehindRing, AnAbandonGivesUpWhatIsOutstandingCancelsWhatIsInFlightAndLeavesNothingToBeWritten) {
  Medium medium;
  medium.bytes.resize(6 * kBlock);
  medium.holdFrom = kBlock;  // the medium dies after the first block
  const auto ring = writeRing(medium, 0, {kBlock, 4, 2});
  const std::vector<std::byte> data = pattern(4 * kBlock, 5);
  // Less than the ring holds: the copy itself never waits for the medium.
  ASSERT_EQ(ring->put(data.data(), data.size()), platform::kSuccess);
  waitForAHeldTransfer(medium);
  ring->abandon();
  EXPECT_GT(medium.cancels, 0);
  const std::size_t startedAtAbandon = medium.startedNow().size();
  const std::vector<std::byte> atAbandon = medium.contents();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(medium.startedNow().size(), startedAtAbandon) << "a write started after the abandon returned";
  EXPECT_TRUE(medium.contents() == atAbandon);
  // What reached the medium is the copy's data, in place, and nothing of the blocks given up.
  EXPECT_TRUE(std::equal(data.begin(), data.begin() + kBlock, atAbandon.begin()));
  EXPECT_TRUE(std::all_of(atAbandon.begin() + kBlock, atAbandon.end(), [](std::byte b) { return b == std::byte{0}; }));
  EXPECT_TRUE(medium.held.empty());
}

TEST(TransferRings, ACancelFromAnotherThreadEndsTheCopysWaitAndEveryLaterCallAtOnce) {
  {
    SCOPED_TRACE("write");
    Medium medium;
    medium.holdFrom = 0;  // the medium answers no write
    const auto ring = writeRing(medium, 0, {kBlock, 2, 1});
    const std::vector<std::byte> data = pattern(4 * kBlock, 6);
    std::thread canceller([&medium, &ring]() {
      waitForAHeldTransfer(medium);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the copy waits for a free block by now
      ring->cancel();
    });
    // More than the ring holds: the copy waits for the medium until the cancel.
    EXPECT_EQ(ring->put(data.data(), data.size()), kCancelled);
    canceller.join();
    EXPECT_GT(medium.cancels, 0);
    const std::size_t startedAtCancel = medium.startedNow().size();
    EXPECT_EQ(ring->put(data.data(), 10), kCancelled);
    EXPECT_EQ(ring->space(512), nullptr);
    EXPECT_EQ(ring->commit(512), kCancelled);
    EXPECT_EQ(ring->finish(), kCancelled);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(medium.startedNow().size(), startedAtCancel) << "what was outstanding was written";
    EXPECT_TRUE(medium.contents().empty());
  }
  {
    SCOPED_TRACE("read");
    Medium medium;
    medium.bytes = pattern(8 * kBlock, 7);
    medium.holdFrom = kBlock;  // nothing answers after the first block
    const auto ring = readRing(medium, 0, medium.bytes.size(), ReadEnd::Exact);
    std::vector<std::byte> taken(2 * kBlock);
    ASSERT_EQ(ring->take(taken.data(), kBlock), kBlock);
    std::thread canceller([&medium, &ring]() {
      waitForAHeldTransfer(medium);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the copy waits in take by now
      ring->cancel();
    });
    EXPECT_EQ(ring->take(taken.data() + kBlock, kBlock), 0U);
    canceller.join();
    EXPECT_GT(medium.cancels, 0);
    EXPECT_EQ(ring->take(taken.data(), 1), 0U);
    EXPECT_EQ(ring->position(), kBlock);
  }
}

TEST(ZeroRuns, EachRuleLeavesOutOnlyItsOwnZeros) {
  constexpr std::size_t kMiB = transfer::kZeroBlock;
  const std::size_t block = 4 * kMiB;
  std::vector<std::byte> data(block, std::byte{0});
  data[kMiB + 7] = std::byte{1};  // MiB 1 holds a byte; 0, 2 and 3 are zeros
  const std::vector<std::byte> zeros(block, std::byte{0});
  struct Case {
    const char* what;
    ZeroSkip rule;
    const std::vector<std::byte>* bytes;
    std::uint64_t offset;
    std::size_t length;
    std::vector<transfer::Run> runs;
  };
  const Case cases[] = {
      {"nothing skipped", ZeroSkip::None, &zeros, 0, block, {{0, block}}},
      {"a whole block of zeros", ZeroSkip::WholeBlocks, &zeros, 0, block, {}},
      {"half a block of zeros", ZeroSkip::WholeBlocks, &zeros, 0, block / 2, {}},
      {"a small piece of zeros is written", ZeroSkip::WholeBlocks, &zeros, 0, block / 2 - 1, {{0, block / 2 - 1}}},
      {"a block with data", ZeroSkip::WholeBlocks, &data, 0, block, {{0, block}}},
      {"aligned MiBs of zeros around data", ZeroSkip::AlignedMiBs, &data, 0, block, {{kMiB, kMiB}}},
      {"zero MiBs not aligned are written",
       ZeroSkip::AlignedMiBs,
       &zeros,
       4096,
       2 * kMiB,
       {{0, kMiB - 4096}, {2 * kMiB - 4096, 4096}}},
      {"a tail shorter than a MiB is written", ZeroSkip::AlignedMiBs, &zeros, 0, kMiB + 512, {{kMiB, 512}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(transfer::runsToWrite(c.rule, c.bytes->data(), c.offset, c.length, block), c.runs) << c.what;
  }
}

}  // namespace
}  // namespace ringtest
