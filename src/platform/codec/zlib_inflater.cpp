// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/codec/zlib_inflater.h"

#ifdef SEKTORO_HAVE_ZLIB
#include <algorithm>
#include <climits>

namespace codec {

// Decompresses gzip or raw deflate data in pieces through one z_stream, which carries the
// decoder's state from call to call. start must return true before inflateSome is used. The caller
// passes input on from where consumed left off.
bool Inflater::start(Wrapper wrapper) {
  // 15 + 16: a gzip wrapper and nothing else (no zlib one); -15: raw deflate data.
  const int windowBits = wrapper == Wrapper::Gzip ? 15 + 16 : -15;
  started_ = inflateInit2(&stream_, windowBits) == Z_OK;
  return started_;
}

Inflater::Outcome Inflater::inflateSome(const std::uint8_t* input, std::size_t inputBytes, std::uint8_t* output,
                                        std::size_t outputBytes) {
  // zlib counts in uInt, so a larger buffer is offered only up to UINT_MAX and the rest needs
  // another call.
  const auto in = static_cast<uInt>(std::min<std::size_t>(inputBytes, UINT_MAX));
  const auto out = static_cast<uInt>(std::min<std::size_t>(outputBytes, UINT_MAX));
  stream_.next_in = input;
  stream_.avail_in = in;
  stream_.next_out = output;
  stream_.avail_out = out;
  const int code = inflate(&stream_, Z_NO_FLUSH);
  return Outcome{code, in - stream_.avail_in, out - stream_.avail_out};
}

std::string Inflater::words(int code) const {
  if (stream_.msg != nullptr) return stream_.msg;
  return zError(code);
}

}  // namespace codec
#endif
