// SPDX-License-Identifier: GPL-3.0-or-later
// zstd: libzstd's streaming decoder, which reads frame after frame (pzstd's too), skips skippable
// frames and checks each frame's checksum; anything else after a frame is not a frame and fails.
#include "platform/codec/stream_decoder.h"

#ifdef SEKTORO_HAVE_ZSTD
#include <zstd.h>

#include "platform/codec/decode_texts.h"

namespace codec {

namespace {

constexpr int kLargestWindowLog = sizeof(void*) == 8 ? 31 : 30;

class ZstdDecoder : public StreamDecoder {
 public:
  explicit ZstdDecoder(ZSTD_DCtx* context) : context_(context) {}

  // Disk images are often made with --long (windows up to 2 GiB, which the zstd tool also reads
  // only when told): the window a frame asks for is allocated as it asks.
  bool start() {
    return context_ &&
           ZSTD_isError(ZSTD_DCtx_setParameter(context_.get(), ZSTD_d_windowLogMax, kLargestWindowLog)) == 0U;
  }

  DecodeStep decode(const std::uint8_t* input, std::size_t inputBytes, bool last, std::uint8_t* output,
                    std::size_t outputBytes) override {
    // After a frame, with nothing more to read: the decoder would wait for another frame's header.
    if (inputBytes == 0 && hint_ == 0) {
      DecodeStep step;
      settleAtInputEnd(step, inputBytes, last, true, "zstd");
      return step;
    }
    ZSTD_inBuffer in{input, inputBytes, 0};
    ZSTD_outBuffer out{output, outputBytes, 0};
    hint_ = ZSTD_decompressStream(context_.get(), &out, &in);
    DecodeStep step{in.pos, out.pos, false, {}};
    if (ZSTD_isError(hint_) != 0U) {
      step.failure = damagedText("zstd", ZSTD_getErrorName(hint_));
      return step;
    }
    settleAtInputEnd(step, inputBytes, last, hint_ == 0, "zstd");
    return step;
  }

 private:
  struct Free {
    void operator()(ZSTD_DCtx* context) const { ZSTD_freeDCtx(context); }
  };
  std::unique_ptr<ZSTD_DCtx, Free> context_;
  std::size_t hint_ = 1;  // the last call's answer: 0 where a frame ended and all of it was given out
};

}  // namespace

StreamDecoderPtr makeZstdDecoder() {
  auto decoder = std::make_unique<ZstdDecoder>(ZSTD_createDCtx());
  if (!decoder->start()) return nullptr;
  return decoder;
}

}  // namespace codec

#else

namespace codec {
StreamDecoderPtr makeZstdDecoder() { return nullptr; }
}  // namespace codec

#endif
