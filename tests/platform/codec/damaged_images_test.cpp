// SPDX-License-Identifier: GPL-3.0-or-later
// A truncated or corrupt image of each format fails, on opening or on a read, with a text that
// names its format; it is never read to its end as if it were whole. A failure of the stored file
// itself is passed on as its own.
#include <gtest/gtest.h>

#include "platform/codec/codec_errors.h"
#include "platform/codec/image_codec.h"
#include "platform/codec/memory_file.h"
#include "platform/codec/read_all.h"
#include "platform/codec/sample_images.h"

namespace codectest {
namespace {

enum class Harm { Truncate, FlipByte, AppendGarbage };

struct DamageCase {
  const char* name;
  const char* command;
  const char* format;
  Harm harm;
  double at;  // where in the image: a fraction of its length, or (below 0) bytes from its end
};

const DamageCase kCases[] = {
    {"zstdTruncated", "zstd -q data -o out", "zstd", Harm::Truncate, 0.6},
    {"zstdWithoutSizeTruncated", "zstd -q --no-content-size data -o out", "zstd", Harm::Truncate, 0.6},
    {"zstdLastBytesCut", "zstd -q --no-content-size data -o out", "zstd", Harm::Truncate, 0.99999},
    {"zstdCorrupt", "zstd -q data -o out", "zstd", Harm::FlipByte, 0.5},
    {"zstdCorruptChecksum", "zstd -q data -o out", "zstd", Harm::FlipByte, -2},
    {"zstdGarbageAfter", "zstd -q data -o out", "zstd", Harm::AppendGarbage, 0},
    {"xzTruncated", "xz -c data > out", "xz", Harm::Truncate, 0.6},
    {"xzCorrupt", "xz -c data > out", "xz", Harm::FlipByte, 0.5},
    {"xzGarbageAfter", "xz -c data > out", "xz", Harm::AppendGarbage, 0},
    {"gzipTruncated", "gzip -c data > out", "gzip", Harm::Truncate, 0.6},
    {"gzipLastBytesCut", "gzip -c data > out", "gzip", Harm::Truncate, 0.99999},
    {"gzipCorrupt", "gzip -c data > out", "gzip", Harm::FlipByte, 0.5},
    {"gzipCorruptCrc", "gzip -c data > out", "gzip", Harm::FlipByte, -6},
    {"gzipCorruptLength", "gzip -c data > out", "gzip", Harm::FlipByte, -2},
    {"gzipGarbageAfter", "gzip -c data > out", "gzip", Harm::AppendGarbage, 0},
    {"bzip2Truncated", "bzip2 -c data > out", "bzip2", Harm::Truncate, 0.6},
    {"bzip2Corrupt", "bzip2 -c data > out", "bzip2", Harm::FlipByte, 0.5},
    {"bzip2GarbageAfter", "bzip2 -c data > out", "bzip2", Harm::AppendGarbage, 0},
    {"zipTruncated", "zip -q out.zip data && mv out.zip out", "zip", Harm::Truncate, 0.6},
    {"zipCorrupt", "zip -q out.zip data && mv out.zip out", "zip", Harm::FlipByte, 0.5},
    {"zipStoredCorrupt", "zip -q -0 out.zip data && mv out.zip out", "zip", Harm::FlipByte, 0.5},
};

Bytes harmed(Bytes image, const DamageCase& c) {
  const auto at = c.at < 0 ? image.size() - static_cast<std::size_t>(-c.at)
                           : static_cast<std::size_t>(static_cast<double>(image.size()) * c.at);
  switch (c.harm) {
    case Harm::Truncate:
      image.resize(at);
      break;
    case Harm::FlipByte:
      image[at] ^= 0x5A;
      break;
    case Harm::AppendGarbage:
      for (const char ch : std::string("not an image")) image.push_back(static_cast<std::uint8_t>(ch));
      break;
  }
  return image;
}

class DamagedImages : public testing::TestWithParam<DamageCase> {};

TEST_P(DamagedImages, FailWithTheFormatsWordsAndNeverReadAsWhole) {
  const DamageCase& c = GetParam();
  const Bytes image = harmed(makeImage(c.command), c);
  auto opened = codec::openDecoded(memoryFile(memoryState(image)));
  if (!opened.ok()) {
    // The record that gives the size or the data's place did not read.
    EXPECT_GE(opened.error, platform::kCodecErrorFirst);
    EXPECT_LE(opened.error, platform::kCodecErrorLast);
    EXPECT_NE(codec::codecMessage(opened.error).find(c.format), std::string::npos) << codec::codecMessage(opened.error);
    return;
  }
  const ReadOutcome outcome = readAll(*opened.value);
  EXPECT_FALSE(outcome.reachedEnd) << "read to its end, " << outcome.bytes.size() << " bytes";
  ASSERT_EQ(outcome.error, platform::kErrorImageDamaged);
  const std::string text = opened.value->failureText();
  EXPECT_NE(text.find(std::string(c.format)), std::string::npos) << text;
  EXPECT_NE(text.find(c.harm == Harm::Truncate ? "truncated" : "damaged"), std::string::npos) << text;

  // Later reads fail the same, from the start too.
  std::uint8_t byte = 0;
  EXPECT_EQ(opened.value->readAt(0, &byte, 1).error, platform::kErrorImageDamaged);
  EXPECT_EQ(opened.value->failureText(), text);
}

INSTANTIATE_TEST_SUITE_P(Codec, DamagedImages, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<DamageCase>& p) { return std::string(p.param.name); });

TEST(DamagedImages, ZstdTextsAreTheDecodersOwnWords) {
  Bytes image = makeImage("zstd -q --no-content-size data -o out");
  image[image.size() / 2] ^= 0x5A;
  auto opened = codec::openDecoded(memoryFile(memoryState(image)));
  ASSERT_TRUE(opened.ok());
  ASSERT_EQ(readAll(*opened.value).error, platform::kErrorImageDamaged);
  EXPECT_EQ(opened.value->failureText().rfind("The compressed image is damaged (zstd: ", 0), 0U)
      << opened.value->failureText();

  Bytes cut = makeImage("zstd -q --no-content-size data -o out");
  cut.resize(cut.size() / 2);
  opened = codec::openDecoded(memoryFile(memoryState(cut)));
  ASSERT_TRUE(opened.ok());
  ASSERT_EQ(readAll(*opened.value).error, platform::kErrorImageDamaged);
  EXPECT_EQ(opened.value->failureText(),
            "The compressed image is truncated: its zstd data ends before the image does.");
}

// A frame header that records a size the data does not decode to.
TEST(DamagedImages, DecodingToAnotherSizeThanRecordedFails) {
  Bytes image = makeImage("zstd -q part1 -o a && zstd -q part2 -o b && cat a b > out");
  // The first frame's header: magic, descriptor (4 content-size bytes here), window, then the size.
  ASSERT_EQ(image[4] >> 6U, 2U);
  image[6] ^= 0x01;  // its lowest byte: one more or one fewer
  auto opened = codec::openDecoded(memoryFile(memoryState(image)));
  ASSERT_TRUE(opened.ok());
  const ReadOutcome outcome = readAll(*opened.value);
  EXPECT_FALSE(outcome.reachedEnd);
  EXPECT_EQ(outcome.error, platform::kErrorImageDamaged);
  EXPECT_NE(opened.value->failureText().find("zstd"), std::string::npos);
}

TEST(DamagedImages, AnInputErrorIsTheStoredFilesOwnAndDoesNotStick) {
  auto state = memoryState(makeImage("gzip -c data > out"));
  state->failReadsFrom = std::make_pair(std::uint64_t{1} << 20U, platform::ErrorCode{5});
  auto opened = codec::openDecoded(memoryFile(state));
  ASSERT_TRUE(opened.ok());
  const ReadOutcome outcome = readAll(*opened.value);
  EXPECT_EQ(outcome.error, 5U);
  EXPECT_TRUE(opened.value->failureText().empty());

  state->failReadsFrom.reset();  // the medium answers again: the read goes on where it stopped
  std::vector<std::uint8_t> rest(sampleData().size());
  const auto read = opened.value->readAt(outcome.bytes.size(), rest.data(), rest.size());
  ASSERT_TRUE(read.ok()) << opened.value->failureText();
  rest.resize(read.value);
  Bytes whole = outcome.bytes;
  whole.insert(whole.end(), rest.begin(), rest.end());
  EXPECT_TRUE(whole == sampleData());
}

}  // namespace
}  // namespace codectest
