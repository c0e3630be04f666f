// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/codec/zstd_frames.h"

#include "platform/codec/codec_errors.h"
#include "platform/codec/little_endian.h"

namespace codec {

namespace {

using SizeResult = platform::Result<std::optional<std::uint64_t>>;

constexpr std::uint32_t kFrameMagic = 0xFD2FB528;
constexpr std::uint32_t kSkippableMask = 0xFFFFFFF0;
constexpr std::uint32_t kSkippableMagic = 0x184D2A50;
constexpr unsigned kBlockHeaderBytes = 3;
constexpr unsigned kChecksumBytes = 4;
constexpr unsigned kBlockReserved = 3;
constexpr unsigned kBlockRle = 1;

// Hops from header to header: at_ is the file offset of the next one, and block contents are
// stepped over, not decoded. run handles one frame or skippable frame per turn, and walkFrame
// moves at_ past a frame.
class FrameWalk {
 public:
  FrameWalk(StoredPages& pages, std::uint64_t storedLength) : pages_(pages), length_(storedLength) {}

  SizeResult run() {
    std::uint64_t total = 0;
    while (at_ < length_) {
      std::uint8_t magic[8];
      // One to three stray bytes at the end fail here as truncated, not as damaged.
      if (const platform::Status read = need(magic, 4); !read.ok()) return SizeResult::failure(read);
      const std::uint32_t word = little32(magic);
      if ((word & kSkippableMask) == kSkippableMagic) {
        if (const platform::Status read = need(magic, 8); !read.ok()) return SizeResult::failure(read);
        // Eight header bytes plus the length they give: a length of 100 moves at_ by 108. The sum
        // is made in 64 bits, since a length near 2^32 would wrap in 32.
        at_ += 8 + static_cast<std::uint64_t>(little32(magic + 4));
        continue;
      }
      if (word != kFrameMagic) return SizeResult::failure(kErrorZstdFramesDamaged);
      const platform::Result<std::optional<std::uint64_t>> frame = walkFrame();
      if (!frame.ok() || !frame.value) return frame;
      // Tested before the addition, because the unsigned sum would wrap to a small size.
      if (*frame.value > UINT64_MAX - total) return SizeResult::failure(kErrorZstdFramesDamaged);
      total += *frame.value;
    }
    // Steps over contents are not checked against the file's length as they are made, so one that
    // ends beyond it shows only here.
    if (at_ > length_) return SizeResult::failure(kErrorZstdFramesTruncated);
    return SizeResult::success(total);
  }

 private:
  // One frame from its magic number: its content size, with at_ moved past its end.
  SizeResult walkFrame() {
    std::uint8_t header[18];  // magic, descriptor, window, dictionary id (4), content size (8) at most
    if (const platform::Status read = need(header, 5); !read.ok()) return SizeResult::failure(read);
    const std::uint8_t descriptor = header[4];
    const unsigned sizeFlag = descriptor >> 6U;
    const bool singleSegment = (descriptor & 0x20U) != 0;
    const bool checksum = (descriptor & 0x04U) != 0;
    if ((descriptor & 0x08U) != 0) return SizeResult::failure(kErrorZstdFramesDamaged);  // reserved bit
    static constexpr unsigned kDictionaryBytes[] = {0, 1, 2, 4};
    static constexpr unsigned kSizeBytes[] = {0, 2, 4, 8};
    // A zero flag means one size byte in a single-segment frame and none otherwise: descriptor
    // 0x20 gives sizeBytes 1 and sizeAt 5, so a header of 6 bytes.
    const unsigned sizeBytes = sizeFlag == 0 && singleSegment ? 1 : kSizeBytes[sizeFlag];
    const unsigned sizeAt = 5 + (singleSegment ? 0 : 1) + kDictionaryBytes[descriptor & 0x03U];
    if (sizeBytes == 0) return SizeResult::success(std::nullopt);  // this frame does not record it
    if (const platform::Status read = need(header, sizeAt + sizeBytes); !read.ok()) {
      return SizeResult::failure(read);
    }
    std::uint64_t contentSize = littleN(header + sizeAt, sizeBytes);
    // The two-byte form stores the size less 256: a stored 0 means 256.
    if (sizeBytes == 2) contentSize += 256;
    at_ += sizeAt + sizeBytes;
    for (bool lastBlock = false; !lastBlock;) {
      std::uint8_t block[kBlockHeaderBytes];
      if (const platform::Status read = need(block, kBlockHeaderBytes); !read.ok()) return SizeResult::failure(read);
      const auto word = static_cast<std::uint32_t>(littleN(block, kBlockHeaderBytes));
      lastBlock = (word & 1U) != 0;
      const unsigned type = (word >> 1U) & 3U;
      if (type == kBlockReserved) return SizeResult::failure(kErrorZstdFramesDamaged);
      // The upper 21 bits are the block's size, but an RLE block stores a single byte whatever
      // that size: with size 8 it takes 4 bytes in all, a raw or compressed block 11.
      at_ += kBlockHeaderBytes + (type == kBlockRle ? 1 : (word >> 3U));
    }
    if (checksum) at_ += kChecksumBytes;
    return SizeResult::success(contentSize);
  }

  // The bytes at at_, all of them, or the file's end is inside a frame.
  platform::Status need(std::uint8_t* dest, std::size_t bytes) {
    // at_ stays where it is, so walkFrame can read the same header again at its full length.
    const platform::Result<std::size_t> read = pages_.read(at_, dest, bytes);
    if (!read.ok()) return read.error;
    return read.value == bytes ? platform::kSuccess : kErrorZstdFramesTruncated;
  }

  StoredPages& pages_;
  std::uint64_t length_;
  std::uint64_t at_ = 0;
};

}  // namespace

SizeResult zstdDecodedSize(StoredPages& pages, std::uint64_t storedLength) {
  return FrameWalk(pages, storedLength).run();
}

}  // namespace codec
