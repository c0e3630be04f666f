// SPDX-License-Identifier: GPL-3.0-or-later
// Every format, as the real tools make it, decodes byte for byte through a stored handle that takes
// only aligned reads, and says whether it records its size; the watcher sees the stored file.
#include <gtest/gtest.h>

#include "platform/codec/image_codec.h"
#include "platform/codec/memory_file.h"
#include "platform/codec/read_all.h"
#include "platform/codec/sample_images.h"

namespace codectest {
namespace {

// Makes compressed images with command-line tools, opens them through the codec and compares what
// comes out with the sample data. A memory file stands in for the stored one; its shared state
// records misaligned reads and the close, so the test can look at them after the handle is done.
// Each image is checked from three sides: what the handle says about it before reading, the
// decoded bytes, and the stored bytes passed to the watcher, which must be set before the first
// read. Further tests cover empty input and images that end exactly on a mebibyte.
struct FormatCase {
  const char* name;
  const char* tool;     // skipped where it is missing
  const char* command;  // leaves the image in "out"
  const char* format;
  bool sizeKnown;
};

// An image's size is known only if all its parts record theirs: zstdTwoFrames compresses two files
// and expects true, while zstdTwoFramesOneWithoutSize pipes the second part and expects false. The
// gzip rows expect false because that format stores only the last member's length, modulo 2^32;
// bzip2 stores none.
const FormatCase kCases[] = {
    {"zstd", "zstd", "zstd -q -3 data -o out", "zstd", true},
    {"zstdNoContentSize", "zstd", "zstd -q --no-content-size data -o out", "zstd", false},
    {"zstdFromPipe", "zstd", "cat data | zstd -q -c > out", "zstd", false},
    {"zstdTwoFrames", "zstd", "zstd -q -c part1 > a && zstd -q -19 -c part2 > b && cat a b > out", "zstd", true},
    {"zstdTwoFramesOneWithoutSize", "zstd", "zstd -q -c part1 > a && cat part2 | zstd -q -c > b && cat a b > out",
     "zstd", false},
    // A skippable frame (16 bytes of anything) before the frame and another between frames.
    {"zstdSkippableFrames", "zstd",
     "zstd -q -c part1 > a && zstd -q -c part2 > b && printf '\\120\\052\\115\\030\\020\\0\\0\\0' > s && "
     "head -c 16 /dev/urandom >> s && cat s a s b > out",
     "zstd", true},
    // A window larger than the decoder's default limit, kept at its size (the size is unknown).
    {"zstdLongWindow", "zstd", "cat data | zstd -q --long=27 -c > out", "zstd", false},
    {"pzstd", "pzstd", "pzstd -q -p 2 data -o out", "zstd", false},
    {"xz", "xz", "xz -c data > out", "xz", true},
    {"xzBlocks", "xz", "xz -T2 --block-size=300000 -c data > out", "xz", true},
    {"xzTwoStreamsAndPadding", "xz",
     "xz -c part1 > a && xz --check=sha256 -c part2 > b && head -c 8 /dev/zero > p && cat a p b p > out", "xz", true},
    {"gzip", "gzip", "gzip -c data > out", "gzip", false},
    {"gzipTwoMembers", "gzip", "gzip -c part1 > out && gzip -9 -c part2 >> out", "gzip", false},
    {"pigz", "pigz", "pigz -c -b 128 data > out", "gzip", false},
    {"bzip2", "bzip2", "bzip2 -c data > out", "bzip2", false},
    {"bzip2TwoStreams", "bzip2", "bzip2 -c part1 > out && bzip2 -1 -c part2 >> out", "bzip2", false},
    {"zipDeflated", "zip", "zip -q out.zip data && mv out.zip out", "zip", true},
    {"zipStored", "zip", "zip -q -0 out.zip data && mv out.zip out", "zip", true},
    // From a pipe: sizes in a data descriptor after the data, and zip64 fields.
    {"zipStreamed", "zip", "cat data | zip -q - - > out", "zip", true},
    {"zipWithAFolder", "zip", "rm -rf d && mkdir d && cp data d/ && zip -q -r out.zip d && mv out.zip out", "zip",
     true},
};

class DecodeFormats : public testing::TestWithParam<FormatCase> {};

TEST_P(DecodeFormats, DecodesByteForByteInChunksAndSaysWhetherItKnowsItsSize) {
  const FormatCase& c = GetParam();
  // Checked before the image is made, as the command could not run without its tool; a missing
  // tool skips the case instead of failing it.
  if (!haveTool(c.tool)) GTEST_SKIP() << c.tool << " is not installed";
  const Bytes image = makeImage(c.command);
  ASSERT_FALSE(image.empty());
  auto state = memoryState(image);
  auto opened = codec::openDecoded(memoryFile(state));
  ASSERT_TRUE(opened.ok()) << codec::codecMessage(opened.error);
  platform::BlockHandle& handle = *opened.value;

  const std::optional<platform::StoredImage> stored = handle.storedImage();
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->format, c.format);
  EXPECT_EQ(stored->storedLength, image.size());
  EXPECT_EQ(stored->sizeKnown, c.sizeKnown);
  const platform::Result<std::uint64_t> length = handle.length();
  if (c.sizeKnown) {
    ASSERT_TRUE(length.ok());
    EXPECT_EQ(length.value, sampleData().size());
  } else {
    // An unknown size must come back as this error and not as a guess, so that a caller knows it
    // has to read to the end.
    EXPECT_EQ(length.error, platform::kErrorSizeUnknown);
  }

  Bytes watched;
  // Set after opening but before the first read. Whatever opening read to find the size must not
  // upset the count: the watcher still has to get each stored byte once and in order, including
  // padding, skippable frames and the zip directory.
  handle.watchStored(
      [&](const std::uint8_t* data, std::size_t bytes) { watched.insert(watched.end(), data, data + bytes); });
  const ReadOutcome outcome = readAll(handle);
  EXPECT_EQ(outcome.error, platform::kSuccess) << handle.failureText();
  // Checked apart from the error, because a read that stops early without one would otherwise pass
  // as complete.
  EXPECT_TRUE(outcome.reachedEnd);
  EXPECT_TRUE(outcome.bytes == sampleData()) << "decoded " << outcome.bytes.size() << " bytes";
  EXPECT_TRUE(watched == image) << "the watcher saw " << watched.size() << " of " << image.size() << " bytes";
  // Asked again because the earlier answer is a copy made before any data was read.
  EXPECT_EQ(handle.storedImage()->storedRead, image.size());
  EXPECT_EQ(state->misalignedReads, 0);
  EXPECT_TRUE(handle.failureText().empty());

  EXPECT_EQ(handle.close(), platform::kSuccess);
  EXPECT_TRUE(state->closed);
}

INSTANTIATE_TEST_SUITE_P(Codec, DecodeFormats, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<FormatCase>& p) { return std::string(p.param.name); });

TEST(DecodeFormats, AnEmptyImageDecodesToNothing) {
  for (const char* command : {": > e && zstd -q -f e -o out", "xz -c < /dev/null > out", "gzip -c < /dev/null > out",
                              "bzip2 -c < /dev/null > out", ": > e && zip -q out.zip e && mv out.zip out"}) {
    SCOPED_TRACE(command);
    auto opened = codec::openDecoded(memoryFile(memoryState(makeImage(command))));
    ASSERT_TRUE(opened.ok()) << codec::codecMessage(opened.error);
    ASSERT_TRUE(opened.value->storedImage().has_value());
    // Formats differ in whether they record a size, so zero is expected only from those that do.
    if (opened.value->storedImage()->sizeKnown) {
      EXPECT_EQ(opened.value->length().value, 0U);
    }
    const ReadOutcome outcome = readAll(*opened.value);
    EXPECT_EQ(outcome.error, platform::kSuccess) << opened.value->failureText();
    // With no bytes to compare, reaching the end is what tells an empty image from one that gave
    // up.
    EXPECT_TRUE(outcome.reachedEnd);
    EXPECT_TRUE(outcome.bytes.empty());
  }
}

// The stored file's end comes as an empty read after a full piece: the data ended in the piece
// before, and nothing is left to decode.
TEST(DecodeFormats, AnImageOfWholeMebibytesEndsWithTheEmptyReadAfterIt) {
  constexpr std::size_t kMiB = std::size_t{1} << 20U;
  const auto padding = [&](std::size_t size, std::size_t least) {
    // The distance to the next whole mebibyte; the outer remainder turns a full mebibyte into 0
    // when the size already fits. If that is less than least, one more mebibyte is added: size
    // 1048570 with least 8 gives 6, then 1048582, for a total of 2097152.
    const std::size_t pad = (kMiB - size % kMiB) % kMiB;
    return pad < least ? pad + kMiB : pad;
  };
  Bytes zstd = makeImage("zstd -q data -o out");
  // A skippable frame needs 8 bytes for its magic and length, so asking for at least 8 keeps the
  // subtraction below from wrapping.
  const std::size_t skip = padding(zstd.size(), 8);
  const auto frameBytes = static_cast<std::uint32_t>(skip - 8);
  // The magic number 0x184D2A50 and then the content length, both with the lowest byte first. A
  // length of 748568 is stored as 18 6C 0B 00 in hex.
  const Bytes skippable = {0x50,
                           0x2A,
                           0x4D,
                           0x18,
                           static_cast<std::uint8_t>(frameBytes),
                           static_cast<std::uint8_t>(frameBytes >> 8U),
                           static_cast<std::uint8_t>(frameBytes >> 16U),
                           static_cast<std::uint8_t>(frameBytes >> 24U)};
  zstd.insert(zstd.end(), skippable.begin(), skippable.end());
  // The content must be exactly as long as the header says, or the decoder would look for another
  // frame in the wrong place.
  zstd.resize(zstd.size() + frameBytes, 0);
  Bytes xz = makeImage("xz -c data > out");
  // Stream padding must be zero bytes in a multiple of four. An xz file's length is such a
  // multiple and so is a mebibyte, so the difference is one too.
  xz.resize(xz.size() + padding(xz.size(), 0), 0);  // stream padding
  for (const Bytes& image : {zstd, xz}) {
    // Guards the setup: with any other length the last piece would be a short one and the case
    // would not be tested.
    ASSERT_EQ(image.size() % kMiB, 0U);
    auto opened = codec::openDecoded(memoryFile(memoryState(image)));
    ASSERT_TRUE(opened.ok()) << codec::codecMessage(opened.error);
    Bytes watched;
    opened.value->watchStored(
        [&](const std::uint8_t* data, std::size_t bytes) { watched.insert(watched.end(), data, data + bytes); });
    const ReadOutcome outcome = readAll(*opened.value);
    EXPECT_EQ(outcome.error, platform::kSuccess) << opened.value->failureText();
    EXPECT_TRUE(outcome.bytes == sampleData());
    EXPECT_TRUE(watched == image);
  }
}

}  // namespace
}  // namespace codectest
