// SPDX-License-Identifier: GPL-3.0-or-later
// What a decoder may cost: an image that asks for gigabytes of memory to decode is refused before
// the memory is taken, with the amount it asks for, and an xz file of a great many streams is
// refused after a bounded walk instead of being measured for minutes.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "platform/codec/codec_errors.h"
#include "platform/codec/image_codec.h"
#include "platform/codec/memory_file.h"
#include "platform/codec/read_all.h"
#include "platform/codec/sample_images.h"

namespace codectest {
namespace {

constexpr std::size_t kKiB = 1024;

void putLittle(Bytes& out, std::uint64_t value, unsigned bytes) {
  for (unsigned i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// One zstd frame of 80 KiB stored raw in a single block, whose header asks for a 2 GiB window:
// what a decoder that allocates the window as asked gives 2 GiB for.
Bytes zstdFrameAskingTwoGiB() {
  constexpr std::size_t kContent = 80 * kKiB;
  Bytes frame = {0x28, 0xB5, 0x2F, 0xFD};
  frame.push_back(0x80);       // a 4-byte content size, a window descriptor, no checksum
  frame.push_back(21U << 3U);  // window 2^(10+21)
  putLittle(frame, kContent, 4);
  putLittle(frame, (kContent << 3U) | 1U, 3);  // the last block, raw
  const Bytes& data = sampleData();
  frame.insert(frame.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(kContent));
  return frame;
}

std::uint32_t crc32Of(const std::uint8_t* p, std::size_t bytes) {
  std::uint32_t crc = 0xFFFFFFFFU;
  for (std::size_t i = 0; i < bytes; ++i) {
    crc ^= p[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1U) ^ (0xEDB88320U & (0U - (crc & 1U)));
  }
  return ~crc;
}

// An xz file of 390 KiB of data whose block header says its dictionary is 1.5 GiB. The xz tool
// would need gigabytes to make one; its single-threaded block header is patched instead: its LZMA2
// dictionary byte, then the header's CRC-32.
Bytes xzAskingOneAndAHalfGiB() {
  Bytes image = makeImage("head -c 399360 data | xz -c --check=crc32 > out");
  constexpr std::size_t kBlockHeader = 12;  // after the stream header
  const std::size_t headerBytes = (std::size_t{image.at(kBlockHeader)} + 1) * 4;
  EXPECT_EQ(headerBytes, 12U);
  EXPECT_EQ(image.at(kBlockHeader + 2), 0x21);  // LZMA2, one byte of properties
  image.at(kBlockHeader + 4) = 37;              // (2 | 1) << (37 / 2 + 11) = 1.5 GiB
  const std::uint32_t crc = crc32Of(image.data() + kBlockHeader, headerBytes - 4);
  for (unsigned i = 0; i < 4; ++i)
    image.at(kBlockHeader + headerBytes - 4 + i) = static_cast<std::uint8_t>(crc >> (8 * i));
  return image;
}

// Opens and reads the image; the text of the failure that ended the reads (empty if none did).
std::string decodeFailure(const Bytes& image) {
  auto opened = codec::openDecoded(memoryFile(memoryState(image)));
  if (!opened.ok()) return codec::codecMessage(opened.error);
  const ReadOutcome outcome = readAll(*opened.value);
  return outcome.error == platform::kSuccess ? std::string() : opened.value->failureText();
}

// The same in a child process whose address space may grow by no more than `room`: a decoder that
// takes what the image asks for is refused its allocation there (ASan's own reservations are
// already in the space the limit starts from). The child's exit status: 0 where the failure text
// named the memory.
int decodeInBoundedChild(const Bytes& image, std::uint64_t room) {
  const pid_t child = fork();
  if (child == 0) {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    statm >> pages;
    const std::uint64_t limit = pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE)) + room;
    const rlimit bound{limit, limit};
    if (setrlimit(RLIMIT_AS, &bound) != 0) _exit(2);
    const std::string text = decodeFailure(image);
    _exit(text.find("of memory to decode") != std::string::npos ? 0 : 1);
  }
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(DecoderBounds, AnImageAskingForGigabytesIsRefusedWithWhatItAsksAndTakesNone) {
  if (!codec::canRead(codec::Format::Zstd) || !codec::canRead(codec::Format::Xz) || !haveTool("xz")) {
    GTEST_SKIP() << "zstd and xz are not read in this build";
  }
  struct Case {
    const char* name;
    Bytes image;
    const char* text;
  };
  const Case cases[] = {
      {"zstd window 2 GiB", zstdFrameAskingTwoGiB(),
       "The compressed image asks for 2 GiB of memory to decode (zstd window); Sektoro decodes with at most 128 "
       "MiB."},
      {"xz dictionary 1.5 GiB", xzAskingOneAndAHalfGiB(),
       "The compressed image asks for 1.5 GiB of memory to decode (xz dictionary); Sektoro decodes with at most "
       "256 MiB."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_LT(c.image.size(), 400 * kKiB);
    EXPECT_EQ(decodeFailure(c.image), c.text);
    EXPECT_EQ(decodeInBoundedChild(c.image, std::uint64_t{512} << 20U), 0);
  }
}

TEST(DecoderBounds, ImagesWithinTheCapsStillDecode) {
  if (!codec::canRead(codec::Format::Zstd) || !codec::canRead(codec::Format::Xz)) GTEST_SKIP();
  // zstd --long's default window (2^27) and xz's largest preset (-9: a 64 MiB dictionary).
  for (const char* command : {"cat data | zstd -q --long=27 -c > out", "xz -9 -c data > out"}) {
    SCOPED_TRACE(command);
    auto opened = codec::openDecoded(memoryFile(memoryState(makeImage(command))));
    ASSERT_TRUE(opened.ok());
    const ReadOutcome outcome = readAll(*opened.value);
    EXPECT_TRUE(outcome.reachedEnd) << opened.value->failureText();
    EXPECT_EQ(outcome.bytes, sampleData());
  }
}

// `count` empty xz streams, one after the other.
Bytes emptyXzStreams(std::size_t count) {
  const Bytes one = makeImage("xz -c < /dev/null > out");
  Bytes all;
  all.reserve(one.size() * count);
  for (std::size_t i = 0; i < count; ++i) all.insert(all.end(), one.begin(), one.end());
  return all;
}

TEST(DecoderBounds, AnXzOfAGreatManyStreamsIsRefusedAfterABoundedWalk) {
  if (!codec::canRead(codec::Format::Xz) || !haveTool("xz")) GTEST_SKIP();
  const Bytes many = emptyXzStreams(100000);
  const auto state = memoryState(many);
  const auto opened = codec::openDecoded(memoryFile(state));
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error, codec::kErrorXzIndexTooLarge);
  EXPECT_NE(codec::codecMessage(opened.error).find("xz streams"), std::string::npos);
  // The walk stops after the first thousand or so streams: far less read than the file holds.
  EXPECT_LT(state->bytesRead, many.size() / 4) << state->bytesRead;

  // A few hundred streams, far more than any image has, are still measured.
  const auto few = codec::openDecoded(memoryFile(memoryState(emptyXzStreams(900))));
  ASSERT_TRUE(few.ok()) << codec::codecMessage(few.error);
  EXPECT_EQ(few.value->length().value, 0U);
}

}  // namespace
}  // namespace codectest
