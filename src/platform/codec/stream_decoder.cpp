// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/codec/stream_decoder.h"

#include "platform/codec/decode_texts.h"

namespace codec {

// Called once a decoder has filled in its step; with dataEnded false, a step that still took or
// gave bytes passes unchanged.
void settleAtInputEnd(DecodeStep& step, std::size_t inputBytes, bool last, bool dataEnded, const char* format) {
  if (!last || step.consumed != inputBytes) return;
  if (dataEnded) {
    step.ended = true;
  } else if (step.consumed == 0 && step.produced == 0) {
    step.failure = truncatedText(format);
  }
}

}  // namespace codec
