// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/codec/xz_index.h"

#include "platform/codec/codec_errors.h"

#ifdef SEKTORO_HAVE_LZMA
#include <lzma.h>

#include <vector>

namespace codec {

namespace {

constexpr std::size_t kChunkBytes = std::size_t{64} << 10U;

// The decoder and, once it has read it, the index it hands over.
struct FileInfo {
  lzma_stream stream = LZMA_STREAM_INIT;
  lzma_index* index = nullptr;
  FileInfo() = default;
  FileInfo(const FileInfo&) = delete;
  FileInfo& operator=(const FileInfo&) = delete;
  ~FileInfo() {
    lzma_end(&stream);
    lzma_index_end(index, nullptr);
  }
};

}  // namespace

platform::Result<std::uint64_t> xzDecodedSize(StoredPages& pages, std::uint64_t storedLength) {
  using SizeResult = platform::Result<std::uint64_t>;
  FileInfo info;
  if (lzma_file_info_decoder(&info.stream, &info.index, UINT64_MAX, storedLength) != LZMA_OK) {
    return SizeResult::failure(kErrorXzIndexDamaged);
  }
  std::vector<std::uint8_t> chunk(kChunkBytes);
  std::uint64_t at = 0;
  for (;;) {
    const platform::Result<std::size_t> read = pages.read(at, chunk.data(), chunk.size());
    if (!read.ok()) return SizeResult::failure(read.error);
    info.stream.next_in = chunk.data();
    info.stream.avail_in = read.value;
    const lzma_ret ret = lzma_code(&info.stream, at + read.value >= storedLength ? LZMA_FINISH : LZMA_RUN);
    if (ret == LZMA_STREAM_END) return SizeResult::success(lzma_index_uncompressed_size(info.index));
    if (ret == LZMA_SEEK_NEEDED) {
      at = info.stream.seek_pos;
    } else if (ret == LZMA_OK) {
      at += read.value - info.stream.avail_in;
    } else {
      return SizeResult::failure(kErrorXzIndexDamaged);
    }
  }
}

}  // namespace codec

#else

namespace codec {
platform::Result<std::uint64_t> xzDecodedSize(StoredPages& /*pages*/, std::uint64_t /*storedLength*/) {
  return platform::Result<std::uint64_t>::failure(kErrorXzUnavailable);
}
}  // namespace codec

#endif
