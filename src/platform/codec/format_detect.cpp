// SPDX-License-Identifier: GPL-3.0-or-later
// What an image's first bytes say it is, and which formats this build reads and writes.
#include <cstring>

#include "platform/codec/image_codec.h"

namespace codec {

namespace {

constexpr std::uint8_t kZstdMagic[] = {0x28, 0xB5, 0x2F, 0xFD};
constexpr std::uint8_t kXzMagic[] = {0xFD, 0x37, 0x7A, 0x58, 0x5A, 0x00};
// gzip's two bytes and its only method, deflate: a raw disk starts so by chance less often.
constexpr std::uint8_t kGzipMagic[] = {0x1F, 0x8B, 0x08};
// "BZh", the block size '1'..'9', then the first block's magic (pi) or, for an empty stream, the
// end's (sqrt(pi)).
constexpr std::uint8_t kBzip2Magic[] = {'B', 'Z', 'h'};
constexpr std::uint8_t kBzip2BlockMagic[] = {0x31, 0x41, 0x59, 0x26, 0x53, 0x59};
constexpr std::uint8_t kBzip2EndMagic[] = {0x17, 0x72, 0x45, 0x38, 0x50, 0x90};
// A local file header; an archive that holds nothing starts with its end record.
constexpr std::uint8_t kZipMagic[] = {0x50, 0x4B, 0x03, 0x04};
constexpr std::uint8_t kZipEmptyMagic[] = {0x50, 0x4B, 0x05, 0x06};

template <std::size_t N>
bool startsWith(const std::uint8_t* head, std::size_t bytes, const std::uint8_t (&magic)[N]) {
  return bytes >= N && std::memcmp(head, magic, N) == 0;
}

std::uint32_t little32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8U |
         static_cast<std::uint32_t>(p[2]) << 16U | static_cast<std::uint32_t>(p[3]) << 24U;
}

bool isSkippableMagic(const std::uint8_t* p) { return (little32(p) & 0xFFFFFFF0U) == 0x184D2A50U; }

// zstd frames, after any skippable frames. Skippable frames that run past the head are taken to
// lead to one: a raw image that starts so is far rarer than an image whose first frame is large.
bool isZstd(const std::uint8_t* head, std::size_t bytes) {
  std::size_t at = 0;
  while (bytes - at >= 8 && isSkippableMagic(head + at)) {
    const std::uint64_t next = at + 8 + static_cast<std::uint64_t>(little32(head + at + 4));
    if (next >= bytes) return true;
    at = static_cast<std::size_t>(next);
  }
  return startsWith(head + at, bytes - at, kZstdMagic);
}

bool isBzip2(const std::uint8_t* head, std::size_t bytes) {
  if (!startsWith(head, bytes, kBzip2Magic) || bytes < 10 || head[3] < '1' || head[3] > '9') return false;
  return startsWith(head + 4, bytes - 4, kBzip2BlockMagic) || startsWith(head + 4, bytes - 4, kBzip2EndMagic);
}

// The libraries this build has.
#ifdef SEKTORO_HAVE_ZSTD
constexpr bool kHaveZstd = true;
#else
constexpr bool kHaveZstd = false;
#endif
#ifdef SEKTORO_HAVE_LZMA
constexpr bool kHaveLzma = true;
#else
constexpr bool kHaveLzma = false;
#endif
#ifdef SEKTORO_HAVE_BZIP2
constexpr bool kHaveBzip2 = true;
#else
constexpr bool kHaveBzip2 = false;
#endif
#ifdef SEKTORO_HAVE_ZLIB
constexpr bool kHaveZlib = true;
#else
constexpr bool kHaveZlib = false;
#endif

}  // namespace

Format detectFormat(const std::uint8_t* head, std::size_t bytes) {
  if (isZstd(head, bytes)) return Format::Zstd;
  if (startsWith(head, bytes, kXzMagic)) return Format::Xz;
  if (startsWith(head, bytes, kGzipMagic)) return Format::Gzip;
  if (isBzip2(head, bytes)) return Format::Bzip2;
  if (startsWith(head, bytes, kZipMagic) || startsWith(head, bytes, kZipEmptyMagic)) return Format::Zip;
  return Format::Raw;
}

const char* formatName(Format format) {
  switch (format) {
    case Format::Zstd:
      return "zstd";
    case Format::Xz:
      return "xz";
    case Format::Gzip:
      return "gzip";
    case Format::Bzip2:
      return "bzip2";
    case Format::Zip:
      return "zip";
    case Format::Raw:
      break;
  }
  return "raw";
}

bool canRead(Format format) {
  switch (format) {
    case Format::Raw:
      return true;
    case Format::Zstd:
      return kHaveZstd;
    case Format::Xz:
      return kHaveLzma;
    case Format::Bzip2:
      return kHaveBzip2;
    case Format::Gzip:
    case Format::Zip:
      return kHaveZlib;
  }
  return false;
}

bool canWriteZstd() { return canRead(Format::Zstd); }

}  // namespace codec
