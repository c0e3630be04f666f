// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One format's decoder, fed the stored file from its first byte to its last: the decoding handle
// drives it, each format's library does the work. A decoder sees the whole file, so what follows
// the data (a trailer, more streams, padding, garbage) is its to allow or refuse.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace codec {

struct DecodeStep {
  std::size_t consumed = 0;  // input bytes taken
  std::size_t produced = 0;  // decoded bytes given
  // The data ended where the file did, and every check held: nothing more comes.
  bool ended = false;
  // Not empty: the data does not decode; the whole sentence for failureText, with the decoder's
  // own words.
  std::string failure;
};

class StreamDecoder {
 public:
  virtual ~StreamDecoder() = default;
  // Takes input (the file's bytes after those consumed so far; `last`: none follow them) and
  // gives decoded bytes into output (never empty). Each call consumes, produces, ends or fails:
  // where the input ends before the data does, it fails with the truncation's text.
  virtual DecodeStep decode(const std::uint8_t* input, std::size_t inputBytes, bool last, std::uint8_t* output,
                            std::size_t outputBytes) = 0;
};

using StreamDecoderPtr = std::unique_ptr<StreamDecoder>;

// A step at the input's end (last, all of it taken): where the data ended, nothing more comes;
// where it did not and the step moved nothing, it never will: the file is truncated.
void settleAtInputEnd(DecodeStep& step, std::size_t inputBytes, bool last, bool dataEnded, const char* format);

// Where the build lacks the format's library, or the decoder cannot be set up: nullptr.
[[nodiscard]] StreamDecoderPtr makeZstdDecoder();
[[nodiscard]] StreamDecoderPtr makeXzDecoder();
[[nodiscard]] StreamDecoderPtr makeGzipDecoder();
[[nodiscard]] StreamDecoderPtr makeBzip2Decoder();

// Where the one file of a zip lies and what its central directory records of it.
struct ZipEntry {
  std::uint64_t dataOffset = 0;  // past its local header
  std::uint64_t compressedSize = 0;
  std::uint64_t size = 0;
  std::uint32_t crc32 = 0;
  std::uint16_t method = 0;  // 0 stored, 8 deflated
};
[[nodiscard]] StreamDecoderPtr makeZipDecoder(const ZipEntry& entry);

}  // namespace codec
