// SPDX-License-Identifier: GPL-3.0-or-later
// Reads of a decoding handle: further back decodes again from the start, further ahead drops what
// lies between, past the end gives nothing; the watcher sees one front-to-back pass.
#include <gtest/gtest.h>

#include "platform/codec/image_codec.h"
#include "platform/codec/memory_file.h"
#include "platform/codec/read_all.h"
#include "platform/codec/sample_images.h"

namespace codectest {
namespace {

// Reads compressed samples through a decoding handle in and out of order and compares the results
// with slices of sampleData(). Two kinds of position are in play: offsets given to readAt count
// decoded bytes, while a watcher set with watchStored is handed the stored, compressed bytes,
// which are compared with the image itself. slice() gives the expected bytes and checks no bounds,
// so `from + count` must stay within the data; readSome() gives the actual ones.
Bytes slice(const Bytes& bytes, std::size_t from, std::size_t count) {
  return {bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(from + count)};
}

// Makes a single readAt call and cuts the buffer to what it gave, so a short read shows up as a
// size mismatch. A failed read returns empty as well, but has already failed the test, so callers
// may take empty to mean the end.
Bytes readSome(platform::BlockHandle& handle, std::uint64_t offset, std::size_t bytes) {
  Bytes buffer(bytes);
  const platform::Result<std::size_t> read = handle.readAt(offset, buffer.data(), buffer.size());
  EXPECT_TRUE(read.ok()) << handle.failureText();
  buffer.resize(read.ok() ? read.value : 0);
  return buffer;
}

// The parameter is the shell command that makes the image. These tests register as
// Codec/ReadOrder, apart from the plain ReadOrder tests below, which do not use this fixture.
class ReadOrder : public testing::TestWithParam<const char*> {};

TEST_P(ReadOrder, BackRestartsAheadDropsPastTheEndIsEmpty) {
  const Bytes& data = sampleData();
  auto state = memoryState(makeImage(GetParam()));
  auto opened = codec::openDecoded(memoryFile(state));
  ASSERT_TRUE(opened.ok());
  platform::BlockHandle& handle = *opened.value;
  std::size_t watched = 0;
  handle.watchStored([&](const std::uint8_t*, std::size_t bytes) { watched += bytes; });

  constexpr std::size_t kChunk = 100000;  // no multiple of anything: pieces end anywhere
  EXPECT_TRUE(readSome(handle, 0, kChunk) == slice(data, 0, kChunk));
  // The first read ended at 100000 and this one starts at 200007, so 100007 decoded bytes have to
  // be dropped between them.
  EXPECT_TRUE(readSome(handle, 2 * kChunk + 7, kChunk) == slice(data, 2 * kChunk + 7, kChunk));
  const std::size_t watchedBeforeRestart = watched;
  EXPECT_GT(watchedBeforeRestart, 0U);
  // Offset 5 lies behind the position 300007 reached so far. The read ends at 100005, still short
  // of it, so it needs no stored byte that the watcher has not been offered before.
  EXPECT_TRUE(readSome(handle, 5, kChunk) == slice(data, 5, kChunk));
  EXPECT_EQ(watched, watchedBeforeRestart) << "a watcher sees one pass only";

  const std::size_t tail = 1000;
  // Asks for 4000 bytes with 1000 left: the read comes back short instead of failing.
  EXPECT_TRUE(readSome(handle, data.size() - tail, 4 * tail) == slice(data, data.size() - tail, tail));
  EXPECT_TRUE(readSome(handle, data.size(), kChunk).empty());
  EXPECT_TRUE(readSome(handle, data.size() + kChunk, kChunk).empty());
  // And from the start once more, whole.
  const ReadOutcome again = [&] {
    // Goes back from the end to the start; readAll() then begins at offset 0 again, behind the
    // byte just read.
    static_cast<void>(readSome(handle, 0, 1));
    return readAll(handle);
  }();
  EXPECT_EQ(again.error, platform::kSuccess);
  EXPECT_TRUE(again.bytes == data);
  // The caller's offsets 200007 and 5 are unaligned, yet the codec must read the stored file in
  // aligned pieces; MemoryFile refuses and counts others.
  EXPECT_EQ(state->misalignedReads, 0);
}

INSTANTIATE_TEST_SUITE_P(Codec, ReadOrder,
                         testing::Values("zstd -q data -o out", "xz -c data > out", "gzip -c data > out",
                                         "bzip2 -c data > out", "zip -q out.zip data && mv out.zip out"));

TEST(ReadOrder, TheWatcherSeesTheWholeFileOnceAReadPastTheEndReturnsNothing) {
  // A large read that ends exactly at the decoded end, then one past it: the trailer still goes
  // through the watcher.
  for (const char* command : {"zstd -q data -o out", "gzip -c data > out", "zip -q out.zip data && mv out.zip out"}) {
    SCOPED_TRACE(command);
    const Bytes image = makeImage(command);
    auto opened = codec::openDecoded(memoryFile(memoryState(image)));
    ASSERT_TRUE(opened.ok());
    Bytes watched;
    opened.value->watchStored(
        [&](const std::uint8_t* data, std::size_t bytes) { watched.insert(watched.end(), data, data + bytes); });
    // The size is exact, so this read can be filled without the decoder meeting the end of the
    // stored file. The empty read after it is what must bring the remaining stored bytes to the
    // watcher.
    const Bytes all = readSome(*opened.value, 0, sampleData().size());
    EXPECT_TRUE(all == sampleData());
    EXPECT_TRUE(readSome(*opened.value, sampleData().size(), 4096).empty());
    EXPECT_TRUE(watched == image) << watched.size() << " of " << image.size();
  }
}

TEST(ReadOrder, AWatcherThatComesLateStillSeesTheWholeFile) {
  const Bytes image = makeImage("xz -c data > out");
  auto opened = codec::openDecoded(memoryFile(memoryState(image)));
  ASSERT_TRUE(opened.ok());
  // These 300000 decoded bytes are read with no watcher set, so the stored bytes behind them must
  // still reach the one set next for `watched` to equal the image.
  const Bytes head = readSome(*opened.value, 0, 3 * 100000);
  Bytes watched;
  opened.value->watchStored(
      [&](const std::uint8_t* data, std::size_t bytes) { watched.insert(watched.end(), data, data + bytes); });
  // Asks for the full size although 300000 bytes are already read; the read stops at the end and
  // `rest` shrinks to what was left.
  Bytes rest = readSome(*opened.value, head.size(), sampleData().size());
  EXPECT_TRUE(readSome(*opened.value, sampleData().size(), 1).empty());
  rest.insert(rest.begin(), head.begin(), head.end());
  EXPECT_TRUE(rest == sampleData());
  EXPECT_TRUE(watched == image) << watched.size() << " of " << image.size();
}

// An empty watcher lets the one before go at once: whoever watched may be gone by the next read.
TEST(ReadOrder, AnEmptyWatcherStopsTheWatchingAtOnce) {
  const Bytes image = makeImage("gzip -c data > out");
  auto opened = codec::openDecoded(memoryFile(memoryState(image)));
  ASSERT_TRUE(opened.ok());
  std::size_t watched = 0;
  opened.value->watchStored([&](const std::uint8_t*, std::size_t bytes) { watched += bytes; });
  const Bytes head = readSome(*opened.value, 0, 1000);
  const std::size_t seen = watched;
  EXPECT_GT(seen, 0U);
  // From here the count must stand still while the rest of the image is read and decoded
  // correctly.
  opened.value->watchStored(nullptr);
  Bytes rest = readSome(*opened.value, head.size(), sampleData().size());
  rest.insert(rest.begin(), head.begin(), head.end());
  EXPECT_TRUE(rest == sampleData());
  EXPECT_EQ(watched, seen);
}

}  // namespace
}  // namespace codectest
