// SPDX-License-Identifier: GPL-3.0-or-later
// xz: liblzma's stream decoder, told that streams may follow one another (multi-stream xz, with
// stream padding between them), and that an integrity check it cannot verify is a failure. Its
// memory is capped: a block whose dictionary asks for more is refused, not allocated.
#include "platform/codec/stream_decoder.h"

#ifdef SEKTORO_HAVE_LZMA
#include <lzma.h>

#include <cstdint>

#include "platform/codec/decode_texts.h"
#include "platform/codec/xz_words.h"

namespace codec {

namespace {

// Every preset of the xz tool decodes in at most 65 MiB (xz -9: a 64 MiB dictionary); this leaves
// room for larger dictionaries by hand and refuses the ones that would take gigabytes.
constexpr std::uint64_t kMemoryCap = std::uint64_t{256} << 20U;

class XzDecoder : public StreamDecoder {
 public:
  XzDecoder() = default;
  XzDecoder(const XzDecoder&) = delete;
  XzDecoder& operator=(const XzDecoder&) = delete;
  ~XzDecoder() override { lzma_end(&stream_); }

  bool start() {
    return lzma_stream_decoder(&stream_, kMemoryCap, LZMA_CONCATENATED | LZMA_TELL_UNSUPPORTED_CHECK) == LZMA_OK;
  }

  DecodeStep decode(const std::uint8_t* input, std::size_t inputBytes, bool last, std::uint8_t* output,
                    std::size_t outputBytes) override {
    stream_.next_in = input;
    stream_.avail_in = inputBytes;
    stream_.next_out = output;
    stream_.avail_out = outputBytes;
    // Once the input's end is known, FINISH: a stream cut short then fails instead of waiting.
    const lzma_ret ret = lzma_code(&stream_, last ? LZMA_FINISH : LZMA_RUN);
    DecodeStep step{inputBytes - stream_.avail_in, outputBytes - stream_.avail_out, false, {}};
    switch (ret) {
      case LZMA_OK:
        break;
      case LZMA_STREAM_END:
        step.ended = true;
        break;
      case LZMA_BUF_ERROR:  // no progress: the input ended inside a stream
        if (last) step.failure = truncatedText("xz");
        break;
      case LZMA_MEMLIMIT_ERROR:
        step.failure = memoryRefusalText("xz dictionary", lzma_memusage(&stream_), kMemoryCap);
        break;
      default:
        step.failure = damagedText("xz", xzWords(ret));
        break;
    }
    return step;
  }

 private:
  lzma_stream stream_ = LZMA_STREAM_INIT;
};

}  // namespace

StreamDecoderPtr makeXzDecoder() {
  auto decoder = std::make_unique<XzDecoder>();
  if (!decoder->start()) return nullptr;
  return decoder;
}

}  // namespace codec

#else

namespace codec {
StreamDecoderPtr makeXzDecoder() { return nullptr; }
}  // namespace codec

#endif
