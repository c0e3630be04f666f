// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/codec/xz_index.h"

#include "platform/codec/codec_errors.h"

#ifdef SEKTORO_HAVE_LZMA
#include <lzma.h>

#include <algorithm>
#include <array>

namespace codec {

namespace {

using SizeResult = platform::Result<std::uint64_t>;

// The streams are walked from the file's end back, footer to index to header, one at a time, each
// index dropped once counted: the work grows with the streams, and their number is bounded.
// Images are one stream, or a few put one after the other.
constexpr std::uint64_t kMaxStreams = 1000;
// One stream's index in memory: a few million blocks (xz -T's blocks are MiBs each).
constexpr std::uint64_t kIndexMemory = std::uint64_t{64} << 20U;
constexpr std::size_t kChunkBytes = platform::kReadBackAlignment;
constexpr std::uint64_t kHeaderBytes = LZMA_STREAM_HEADER_SIZE;

// An index decoder and the index it hands over.
struct IndexDecoder {
  lzma_stream stream = LZMA_STREAM_INIT;
  lzma_index* index = nullptr;
  IndexDecoder() = default;
  IndexDecoder(const IndexDecoder&) = delete;
  IndexDecoder& operator=(const IndexDecoder&) = delete;
  ~IndexDecoder() {
    lzma_end(&stream);
    lzma_index_end(index, nullptr);
  }
};

class StreamWalk {
 public:
  StreamWalk(StoredPages& pages, std::uint64_t storedLength) : pages_(pages), end_(storedLength) {}

  SizeResult run() {
    std::uint64_t total = 0;
    for (std::uint64_t streams = 0; end_ > 0; ++streams) {
      if (streams == kMaxStreams) return SizeResult::failure(kErrorXzIndexTooLarge);
      const SizeResult decoded = lastStream();
      if (!decoded.ok()) return decoded;
      if (decoded.value > UINT64_MAX - total) return SizeResult::failure(kErrorXzIndexDamaged);
      total += decoded.value;
    }
    return SizeResult::success(total);
  }

 private:
  // The stream that ends at end_ (after any padding): its decoded size, with end_ moved to its start.
  SizeResult lastStream() {
    if (const platform::Status skipped = skipPadding(); !skipped.ok()) return SizeResult::failure(skipped);
    if (end_ % 4 != 0 || end_ < 2 * kHeaderBytes) return SizeResult::failure(kErrorXzIndexDamaged);
    std::array<std::uint8_t, kHeaderBytes> bytes{};
    lzma_stream_flags footer{};
    if (const platform::Status read = need(end_ - kHeaderBytes, bytes.data(), bytes.size()); !read.ok()) {
      return SizeResult::failure(read);
    }
    if (lzma_stream_footer_decode(&footer, bytes.data()) != LZMA_OK) return SizeResult::failure(kErrorXzIndexDamaged);
    const std::uint64_t indexEnd = end_ - kHeaderBytes;
    if (footer.backward_size > indexEnd - kHeaderBytes) return SizeResult::failure(kErrorXzIndexDamaged);
    IndexDecoder decoder;
    if (const platform::Status decoded = decodeIndex(decoder, indexEnd - footer.backward_size, indexEnd);
        !decoded.ok()) {
      return SizeResult::failure(decoded);
    }
    const lzma_vli streamBytes = lzma_index_stream_size(decoder.index);
    if (streamBytes > end_) return SizeResult::failure(kErrorXzIndexDamaged);
    const std::uint64_t start = end_ - streamBytes;
    lzma_stream_flags header{};
    if (const platform::Status read = need(start, bytes.data(), bytes.size()); !read.ok()) {
      return SizeResult::failure(read);
    }
    if (lzma_stream_header_decode(&header, bytes.data()) != LZMA_OK ||
        lzma_stream_flags_compare(&header, &footer) != LZMA_OK) {
      return SizeResult::failure(kErrorXzIndexDamaged);
    }
    end_ = start;
    return SizeResult::success(lzma_index_uncompressed_size(decoder.index));
  }

  // Stream padding: zero words before a stream's footer; a file of nothing else is no xz file.
  platform::Status skipPadding() {
    std::array<std::uint8_t, kChunkBytes> chunk{};
    while (end_ >= 4) {
      const std::uint64_t from = end_ - std::min<std::uint64_t>(end_, chunk.size()) / 4 * 4;
      const auto bytes = static_cast<std::size_t>(end_ - from);
      if (const platform::Status read = need(from, chunk.data(), bytes); !read.ok()) return read;
      std::size_t at = bytes;
      while (at >= 4 && chunk[at - 1] == 0 && chunk[at - 2] == 0 && chunk[at - 3] == 0 && chunk[at - 4] == 0) at -= 4;
      end_ = from + at;
      if (at > 0) return platform::kSuccess;
    }
    return kErrorXzIndexDamaged;
  }

  platform::Status decodeIndex(IndexDecoder& decoder, std::uint64_t from, std::uint64_t to) {
    if (lzma_index_decoder(&decoder.stream, &decoder.index, kIndexMemory) != LZMA_OK) return kErrorXzIndexDamaged;
    std::array<std::uint8_t, kChunkBytes> chunk{};
    for (std::uint64_t at = from; at < to;) {
      const auto bytes = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), to - at));
      if (const platform::Status read = need(at, chunk.data(), bytes); !read.ok()) return read;
      decoder.stream.next_in = chunk.data();
      decoder.stream.avail_in = bytes;
      const lzma_ret ret = lzma_code(&decoder.stream, LZMA_RUN);
      at += bytes - decoder.stream.avail_in;
      if (ret == LZMA_STREAM_END) return at == to ? platform::kSuccess : kErrorXzIndexDamaged;
      if (ret == LZMA_MEMLIMIT_ERROR) return kErrorXzIndexTooLarge;
      if (ret != LZMA_OK) return kErrorXzIndexDamaged;
    }
    return kErrorXzIndexDamaged;  // the footer's index size ends inside the index
  }

  // The bytes at offset, all of them.
  platform::Status need(std::uint64_t offset, std::uint8_t* dest, std::size_t bytes) {
    const platform::Result<std::size_t> read = pages_.read(offset, dest, bytes);
    if (!read.ok()) return read.error;
    return read.value == bytes ? platform::kSuccess : kErrorXzIndexDamaged;
  }

  StoredPages& pages_;
  std::uint64_t end_;
};

}  // namespace

SizeResult xzDecodedSize(StoredPages& pages, std::uint64_t storedLength) {
  return StreamWalk(pages, storedLength).run();
}

}  // namespace codec

#else

namespace codec {
platform::Result<std::uint64_t> xzDecodedSize(StoredPages& /*pages*/, std::uint64_t /*storedLength*/) {
  return platform::Result<std::uint64_t>::failure(kErrorXzUnavailable);
}
}  // namespace codec

#endif
