// SPDX-License-Identifier: GPL-3.0-or-later
// A save written zstd-compressed: the zstd tool restores it, its header records the size, it is
// written to the file in large pieces in order (or built in the file's own room, where it offers
// some), and openDecoded reads it back.
#include <gtest/gtest.h>

#include "platform/codec/codec_errors.h"
#include "platform/codec/image_codec.h"
#include "platform/codec/memory_file.h"
#include "platform/codec/read_all.h"
#include "platform/codec/sample_images.h"
#include "support/pattern_bytes.h"

namespace codectest {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20U;

// Writes the data as a save does, in chunks from offset 0, with its length told first.
std::shared_ptr<MemoryFileState> save(const Bytes& data, std::size_t chunk, bool tellLength, bool offersRoom = false) {
  auto created = memoryState({});
  created->offersRoom = offersRoom;
  auto encoded = codec::zstdEncoded(memoryFile(created));
  EXPECT_TRUE(encoded.ok());
  if (!encoded.ok()) return created;
  if (tellLength) encoded.value->expectLength(data.size());
  for (std::size_t at = 0; at < data.size(); at += chunk) {
    const std::size_t bytes = std::min(chunk, data.size() - at);
    const auto written = encoded.value->writeAt(at, data.data() + at, bytes);
    EXPECT_TRUE(written.ok() && written.value == bytes) << encoded.value->failureText();
  }
  EXPECT_EQ(encoded.value->length().value, data.size());
  EXPECT_EQ(encoded.value->flush(), platform::kSuccess) << encoded.value->failureText();
  EXPECT_EQ(encoded.value->close(), platform::kSuccess);
  return created;
}

TEST(ZstdEncoded, TheZstdToolRestoresItAndItsHeaderRecordsTheSize) {
  // The sample and more noise: enough compressed bytes for several writes.
  Bytes data = sampleData();
  const Bytes noise = testsupport::patternBytes(3, 9 * kMiB);
  data.insert(data.end(), noise.begin(), noise.end());
  const auto file = save(data, kMiB, true);
  EXPECT_TRUE(file->closed);
  EXPECT_GE(file->flushes, 1);
  ASSERT_GE(file->writes.size(), 2U);
  std::uint64_t next = 0;
  for (std::size_t i = 0; i < file->writes.size(); ++i) {
    EXPECT_EQ(file->writes[i].offset, next) << "write " << i;
    if (i + 1 < file->writes.size()) {
      EXPECT_GE(file->writes[i].bytes, kMiB) << "write " << i;
    }
    next += file->writes[i].bytes;
  }
  EXPECT_EQ(next, file->contents.size());

  writeFileBytes(samplePath("saved.zst"), file->contents);
  EXPECT_TRUE(makeImage("zstd -q -d -c saved.zst > out") == data);
  // zstd -lv names the decompressed size only where the header records it; and the checksum.
  const Bytes listing = makeImage("zstd -lv saved.zst > out");
  const std::string text(listing.begin(), listing.end());
  EXPECT_NE(text.find("(" + std::to_string(data.size()) + " B)"), std::string::npos) << text;
  EXPECT_NE(text.find("Check: XXH64"), std::string::npos) << text;

  auto opened = codec::openDecoded(memoryFile(memoryState(file->contents)));
  ASSERT_TRUE(opened.ok());
  EXPECT_EQ(opened.value->length().value, data.size());
  const ReadOutcome back = readAll(*opened.value);
  EXPECT_TRUE(back.reachedEnd);
  EXPECT_TRUE(back.bytes == data);
}

TEST(ZstdEncoded, WhereTheFileOffersRoomTheImageIsBuiltThereAndDecodesWhole) {
  Bytes data = sampleData();
  const Bytes noise = testsupport::patternBytes(5, 6 * kMiB);
  data.insert(data.end(), noise.begin(), noise.end());
  const auto file = save(data, 40960, true, true);
  ASSERT_GE(file->writes.size(), 2U);
  EXPECT_EQ(file->staleRoomWrites, 0);
  std::uint64_t next = 0;
  for (std::size_t i = 0; i < file->writes.size(); ++i) {
    EXPECT_EQ(file->writes[i].offset, next) << "write " << i;
    EXPECT_TRUE(file->writes[i].builtInRoom) << "write " << i << " was copied";
    next += file->writes[i].bytes;
  }
  EXPECT_EQ(next, file->contents.size());
  auto opened = codec::openDecodedAs(memoryFile(memoryState(file->contents)), codec::Format::Zstd);
  ASSERT_TRUE(opened.ok());
  EXPECT_EQ(opened.value->length().value, data.size());
  EXPECT_TRUE(readAll(*opened.value).bytes == data);
}

TEST(ZstdEncoded, WithoutALengthToldTheSizeIsUnknownAndTheDataWhole) {
  const auto file = save(sampleData(), 3 * kMiB / 4, false);
  auto opened = codec::openDecodedAs(memoryFile(memoryState(file->contents)), codec::Format::Zstd);
  ASSERT_TRUE(opened.ok());
  EXPECT_EQ(opened.value->length().error, platform::kErrorSizeUnknown);
  EXPECT_TRUE(readAll(*opened.value).bytes == sampleData());
}

TEST(ZstdEncoded, WritesOutOfOrderOrFewerThanToldFail) {
  auto created = memoryState({});
  auto encoded = codec::zstdEncoded(memoryFile(created));
  ASSERT_TRUE(encoded.ok());
  const Bytes& data = sampleData();
  encoded.value->expectLength(2 * kMiB);
  ASSERT_TRUE(encoded.value->writeAt(0, data.data(), kMiB).ok());
  EXPECT_EQ(encoded.value->writeAt(0, data.data(), kMiB).error, codec::kErrorWriteOutOfOrder);
  EXPECT_EQ(encoded.value->writeAt(2 * kMiB, data.data(), kMiB).error, codec::kErrorWriteOutOfOrder);
  // A save cut short must not end as a whole frame: the size it told does not hold.
  EXPECT_EQ(encoded.value->flush(), codec::kErrorCompressionFailed);
  EXPECT_NE(encoded.value->failureText().find("zstd"), std::string::npos);
  EXPECT_EQ(encoded.value->close(), platform::kSuccess);
}

}  // namespace
}  // namespace codectest
