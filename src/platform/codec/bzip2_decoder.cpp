// SPDX-License-Identifier: GPL-3.0-or-later
// bzip2: libbz2's decompressor, which checks each block's CRC and the stream's; streams may follow
// one another (pbzip2 and `cat` make several), and nothing else may.
#include "platform/codec/stream_decoder.h"

#ifdef SEKTORO_HAVE_BZIP2
#include <bzlib.h>

#include <algorithm>
#include <climits>

#include "platform/codec/decode_texts.h"

namespace codec {

namespace {

// libbz2 has no texts for its codes: the bzip2 tool's words.
const char* bzip2Words(int code) {
  switch (code) {
    case BZ_DATA_ERROR:
      return "data integrity (CRC) error in data";
    case BZ_DATA_ERROR_MAGIC:
      return "bad magic number (file not created by bzip2)";
    case BZ_MEM_ERROR:
      return "couldn't allocate enough memory";
    default:
      return "internal error";
  }
}

class Bzip2Decoder : public StreamDecoder {
 public:
  Bzip2Decoder() = default;
  Bzip2Decoder(const Bzip2Decoder&) = delete;
  Bzip2Decoder& operator=(const Bzip2Decoder&) = delete;
  ~Bzip2Decoder() override { stop(); }

  bool start() {
    stream_ = bz_stream{};
    started_ = BZ2_bzDecompressInit(&stream_, 0, 0) == BZ_OK;
    return started_;
  }

  DecodeStep decode(const std::uint8_t* input, std::size_t inputBytes, bool last, std::uint8_t* output,
                    std::size_t outputBytes) override {
    DecodeStep step;
    if (streamEnded_ && inputBytes > 0) {
      stop();
      if (!start()) {
        step.failure = damagedText("bzip2", bzip2Words(BZ_MEM_ERROR));
        return step;
      }
      streamEnded_ = false;
    }
    if (!streamEnded_) {
      const auto in = static_cast<unsigned>(std::min<std::size_t>(inputBytes, UINT_MAX));
      const auto out = static_cast<unsigned>(std::min<std::size_t>(outputBytes, UINT_MAX));
      // libbz2 takes a pointer to non-const input that it only reads.
      stream_.next_in = const_cast<char*>(reinterpret_cast<const char*>(input));
      stream_.avail_in = in;
      stream_.next_out = reinterpret_cast<char*>(output);
      stream_.avail_out = out;
      const int code = BZ2_bzDecompress(&stream_);
      step.consumed = in - stream_.avail_in;
      step.produced = out - stream_.avail_out;
      if (code == BZ_STREAM_END) {
        streamEnded_ = true;
      } else if (code != BZ_OK) {
        step.failure = damagedText("bzip2", bzip2Words(code));
        return step;
      }
    }
    settleAtInputEnd(step, inputBytes, last, streamEnded_, "bzip2");
    return step;
  }

 private:
  void stop() {
    if (started_) BZ2_bzDecompressEnd(&stream_);
    started_ = false;
  }

  bz_stream stream_{};
  bool started_ = false;
  bool streamEnded_ = false;
};

}  // namespace

StreamDecoderPtr makeBzip2Decoder() {
  auto decoder = std::make_unique<Bzip2Decoder>();
  if (!decoder->start()) return nullptr;
  return decoder;
}

}  // namespace codec

#else

namespace codec {
StreamDecoderPtr makeBzip2Decoder() { return nullptr; }
}  // namespace codec

#endif
