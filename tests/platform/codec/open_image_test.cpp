// SPDX-License-Identifier: GPL-3.0-or-later
// What opening an image decides from its first bytes: raw stays as it is, a zip that is not one
// plain file is refused, a save's read-back takes its own format only; and the texts of the codes.
#include <gtest/gtest.h>

#include "platform/codec/codec_errors.h"
#include "platform/codec/image_codec.h"
#include "platform/codec/memory_file.h"
#include "platform/codec/sample_images.h"

namespace codectest {
namespace {

// Gives the codec either short byte heads or whole stored files and checks what it decides: the
// format, the handle it returns, the error code or the text. Whole files come from sampleData() or
// makeImage() and sit in a MemoryFileState that the test shares with the handle. Opening takes the
// handle over, so that shared state is how a test learns afterwards whether a refused image was
// closed or a raw one left open.
TEST(OpenImage, TheFormatComesFromTheMagicBytes) {
  struct Head {
    Bytes bytes;
    codec::Format format;
  };
  Bytes bzip2Block = {'B', 'Z', 'h', '9', 0x31, 0x41, 0x59, 0x26, 0x53, 0x59};
  // A skippable frame is a 4-byte magic, a 4-byte little-endian length and that many bytes: here 4
  // + 4 + 2, so the zstd magic stands at offset 10 and decides the format.
  Bytes skippableThenFrame = {0x5E, 0x2A, 0x4D, 0x18, 2, 0, 0, 0, 0xAA, 0xBB, 0x28, 0xB5, 0x2F, 0xFD};
  // Length 0 puts the next frame at offset 8, where four zero bytes are no zstd magic: a skippable
  // frame alone does not make a file zstd.
  Bytes skippableThenRaw = {0x50, 0x2A, 0x4D, 0x18, 0, 0, 0, 0, 0x00, 0x00, 0x00, 0x00};
  const Head heads[] = {
      {{0x28, 0xB5, 0x2F, 0xFD, 0x24}, codec::Format::Zstd},
      {skippableThenFrame, codec::Format::Zstd},
      {skippableThenRaw, codec::Format::Raw},
      {{0xFD, '7', 'z', 'X', 'Z', 0x00, 0x00}, codec::Format::Xz},
      {{0x1F, 0x8B, 0x08, 0x00}, codec::Format::Gzip},
      {{0x1F, 0x8B, 0x07, 0x00}, codec::Format::Raw},  // no deflate: not gzip
      {bzip2Block, codec::Format::Bzip2},
      {{'B', 'Z', 'h', '0', 0x31, 0x41, 0x59, 0x26, 0x53, 0x59}, codec::Format::Raw},
      {{'B', 'Z', 'h', '9', 'A', 'B', 'C', 'D', 'E', 'F'}, codec::Format::Raw},
      {{0x50, 0x4B, 0x03, 0x04, 0x14}, codec::Format::Zip},
      {{0x50, 0x4B, 0x05, 0x06, 0x00}, codec::Format::Zip},
      {{0xEB, 0x52, 0x90, 'N', 'T', 'F', 'S'}, codec::Format::Raw},
      {{0x28, 0xB5, 0x2F}, codec::Format::Raw},  // too short
      {{}, codec::Format::Raw},
  };
  for (const Head& head : heads) {
    // The empty head passes size 0, and its data() may be null. The conditional has type int, so
    // the first byte prints as a number and -1 means there was none.
    EXPECT_EQ(codec::detectFormat(head.bytes.data(), head.bytes.size()), head.format)
        << "head of " << head.bytes.size() << " bytes, first " << (head.bytes.empty() ? -1 : head.bytes[0]);
  }
}

TEST(OpenImage, ARawImageIsReturnedAsItIs) {
  auto state = memoryState(sampleData());
  platform::BlockHandlePtr stored = memoryFile(state);
  // Taken before the move empties `stored`, so the test can tell the same handle from a wrapper
  // around it.
  const platform::BlockHandle* given = stored.get();
  auto opened = codec::openDecoded(std::move(stored));
  ASSERT_TRUE(opened.ok());
  EXPECT_EQ(opened.value.get(), given);
  EXPECT_FALSE(opened.value->storedImage().has_value());
  EXPECT_FALSE(state->closed);
}

TEST(OpenImage, ASavesReadBackTakesItsOwnFormatOnly) {
  struct Case {
    const char* command;
    codec::Format asked;
    bool opens;
  };
  const Case cases[] = {
      {"zstd -q data -o out", codec::Format::Zstd, true},
      {"gzip -c data > out", codec::Format::Zstd, false},
      {"cp data out", codec::Format::Zstd, false},  // raw data is not decoded, and not returned raw
      {"zstd -q data -o out", codec::Format::Gzip, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    auto state = memoryState(makeImage(c.command));
    auto opened = codec::openDecodedAs(memoryFile(state), c.asked);
    EXPECT_EQ(opened.ok(), c.opens);
    if (!c.opens) {
      EXPECT_EQ(opened.error, platform::kErrorImageDamaged);
      // MemoryFile sets `closed` in close() and not when it is destroyed, so merely dropping the
      // handle would fail here.
      EXPECT_TRUE(state->closed) << "the refused handle is closed";
    }
  }
}

TEST(OpenImage, AZipThatIsNotOnePlainFileIsRefused) {
  struct Case {
    const char* name;
    const char* command;
    platform::ErrorCode code;
  };
  // Each command moves out.zip away to `out`, the name makeImage() reads. A leftover out.zip would
  // be added to by the next zip run, and that case would then test the wrong members.
  const Case cases[] = {
      {"two files", "zip -q out.zip part1 part2 && mv out.zip out", codec::kErrorZipMembers},
      {"only a folder", "rm -rf e && mkdir e && zip -q out.zip e && mv out.zip out", codec::kErrorZipMembers},
      {"bzip2 method", "zip -q -Z bzip2 out.zip data && mv out.zip out", codec::kErrorZipMethod},
      {"encrypted", "zip -q -P secret out.zip data && mv out.zip out", codec::kErrorZipEncrypted},
      {"empty archive", "zip -q out.zip data && zip -q -d out.zip data && mv out.zip out", codec::kErrorZipMembers},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto state = memoryState(makeImage(c.command));
    auto opened = codec::openDecoded(memoryFile(state));
    EXPECT_EQ(opened.error, c.code);
    EXPECT_TRUE(state->closed);
    EXPECT_FALSE(codec::codecMessage(c.code).empty());
  }
}

TEST(OpenImage, EveryCodecCodeHasItsText) {
  // The walk takes each number up to kErrorHandleClosed, so the codes must have no gap, and a code
  // added above that one needs this bound moved.
  for (platform::ErrorCode code = platform::kCodecErrorFirst; code <= codec::kErrorHandleClosed; ++code) {
    EXPECT_FALSE(codec::codecMessage(code).empty()) << std::hex << code;
  }
  // The end of the reserved range and a code from outside it both give an empty text.
  EXPECT_TRUE(codec::codecMessage(platform::kCodecErrorLast).empty());
  EXPECT_TRUE(codec::codecMessage(5).empty());
  // This build reads every format, and says so where one is refused.
  for (const codec::Format format :
       {codec::Format::Zstd, codec::Format::Xz, codec::Format::Gzip, codec::Format::Bzip2, codec::Format::Zip}) {
    EXPECT_TRUE(codec::canRead(format)) << codec::formatName(format);
  }
  // The code is passed in directly, so the text is checked although xz can be read here.
  EXPECT_EQ(codec::codecMessage(codec::kErrorXzUnavailable),
            "This image is compressed with xz, which Sektoro cannot read on this system. It reads raw images and zstd "
            "(.zst), xz (.xz), gzip (.gz), bzip2 (.bz2) and zip (.zip) images here.");
}

}  // namespace
}  // namespace codectest
