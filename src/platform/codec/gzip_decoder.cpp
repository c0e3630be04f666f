// SPDX-License-Identifier: GPL-3.0-or-later
// gzip: zlib's inflate with the gzip wrapper, member after member (pigz and `cat a.gz b.gz` make
// several); after a member's end only another member may follow.
#include "platform/codec/stream_decoder.h"

#ifdef SEKTORO_HAVE_ZLIB
#include "platform/codec/decode_texts.h"
#include "platform/codec/zlib_inflater.h"

namespace codec {

namespace {

class GzipDecoder : public StreamDecoder {
 public:
  bool start() { return inflater_.start(Inflater::Wrapper::Gzip); }

  DecodeStep decode(const std::uint8_t* input, std::size_t inputBytes, bool last, std::uint8_t* output,
                    std::size_t outputBytes) override {
    DecodeStep step;
    if (memberEnded_ && inputBytes > 0) {
      inflater_.reset();
      memberEnded_ = false;
    }
    if (!memberEnded_) {
      const Inflater::Outcome outcome = inflater_.inflateSome(input, inputBytes, output, outputBytes);
      step.consumed = outcome.consumed;
      step.produced = outcome.produced;
      if (outcome.code == Z_STREAM_END) {
        memberEnded_ = true;
      } else if (outcome.code != Z_OK && outcome.code != Z_BUF_ERROR) {
        step.failure = damagedText("gzip", inflater_.words(outcome.code));
        return step;
      }
    }
    settleAtInputEnd(step, inputBytes, last, memberEnded_, "gzip");
    return step;
  }

 private:
  Inflater inflater_;
  bool memberEnded_ = false;
};

}  // namespace

StreamDecoderPtr makeGzipDecoder() {
  auto decoder = std::make_unique<GzipDecoder>();
  if (!decoder->start()) return nullptr;
  return decoder;
}

}  // namespace codec

#else

namespace codec {
StreamDecoderPtr makeGzipDecoder() { return nullptr; }
}  // namespace codec

#endif
