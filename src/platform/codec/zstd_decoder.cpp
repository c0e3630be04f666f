// SPDX-License-Identifier: GPL-3.0-or-later
// zstd: libzstd's streaming decoder, which reads frame after frame (pzstd's too), skips skippable
// frames and checks each frame's checksum; anything else after a frame is not a frame and fails.
// A frame whose window is larger than the zstd tool decodes by default is refused.
#include "platform/codec/stream_decoder.h"

#ifdef SEKTORO_HAVE_ZSTD
// ZSTD_getFrameHeader: the window a frame asks for, before the decoder allocates it.
#define ZSTD_STATIC_LINKING_ONLY
#include <zstd.h>
#include <zstd_errors.h>

#include "platform/codec/decode_texts.h"

namespace codec {

namespace {

// zstd -d's own limit: images made with --long (whose window defaults to 2^27) decode, a frame that
// asks for more is refused before its window is allocated.
constexpr int kWindowLogMax = 27;
constexpr std::uint64_t kWindowMax = std::uint64_t{1} << kWindowLogMax;
constexpr const char* kWindowWords = "zstd window";

class ZstdDecoder : public StreamDecoder {
 public:
  explicit ZstdDecoder(ZSTD_DCtx* context) : context_(context) {}

  bool start() {
    return context_ && ZSTD_isError(ZSTD_DCtx_setParameter(context_.get(), ZSTD_d_windowLogMax, kWindowLogMax)) == 0U;
  }

  DecodeStep decode(const std::uint8_t* input, std::size_t inputBytes, bool last, std::uint8_t* output,
                    std::size_t outputBytes) override {
    // After a frame, with nothing more to read: the decoder would wait for another frame's header.
    if (inputBytes == 0 && hint_ == 0) {
      DecodeStep step;
      settleAtInputEnd(step, inputBytes, last, true, "zstd");
      return step;
    }
    if (hint_ == 0 || atFileStart_) {
      DecodeStep step;
      if (refuseLargeWindow(input, inputBytes, step)) return step;
    }
    atFileStart_ = false;
    ZSTD_inBuffer in{input, inputBytes, 0};
    ZSTD_outBuffer out{output, outputBytes, 0};
    hint_ = ZSTD_decompressStream(context_.get(), &out, &in);
    DecodeStep step{in.pos, out.pos, false, {}};
    if (ZSTD_isError(hint_) != 0U) {
      // A header split across two pieces of input is only seen by the decoder itself.
      step.failure = ZSTD_getErrorCode(hint_) == ZSTD_error_frameParameter_windowTooLarge
                         ? memoryRefusalText(kWindowWords, 0, kWindowMax)
                         : damagedText("zstd", ZSTD_getErrorName(hint_));
      return step;
    }
    settleAtInputEnd(step, inputBytes, last, hint_ == 0, "zstd");
    return step;
  }

 private:
  // At a frame's start: a window beyond the limit is refused with the memory it asks for.
  static bool refuseLargeWindow(const std::uint8_t* input, std::size_t inputBytes, DecodeStep& step) {
    ZSTD_frameHeader header{};
    if (ZSTD_getFrameHeader(&header, input, inputBytes) != 0 || header.frameType != ZSTD_frame) return false;
    if (header.windowSize <= kWindowMax) return false;
    step.failure = memoryRefusalText(kWindowWords, header.windowSize, kWindowMax);
    return true;
  }

  struct Free {
    void operator()(ZSTD_DCtx* context) const { ZSTD_freeDCtx(context); }
  };
  std::unique_ptr<ZSTD_DCtx, Free> context_;
  std::size_t hint_ = 1;  // the last call's answer: 0 where a frame ended and all of it was given out
  bool atFileStart_ = true;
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
