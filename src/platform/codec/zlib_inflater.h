// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// zlib's inflate, owned: gzip members (the gzip wrapper, with its CRC-32 and length checked) or a
// zip file's raw deflate data.
#ifdef SEKTORO_HAVE_ZLIB
#define ZLIB_CONST
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace codec {

class Inflater {
 public:
  enum class Wrapper { Gzip, Raw };

  Inflater() = default;
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
  ~Inflater() {
    if (started_) inflateEnd(&stream_);
  }

  [[nodiscard]] bool start(Wrapper wrapper);
  // For the next gzip member.
  void reset() { inflateReset(&stream_); }

  struct Outcome {
    int code = Z_OK;  // inflate's
    std::size_t consumed = 0;
    std::size_t produced = 0;
  };
  [[nodiscard]] Outcome inflateSome(const std::uint8_t* input, std::size_t inputBytes, std::uint8_t* output,
                                    std::size_t outputBytes);
  // zlib's words for a failed outcome.
  [[nodiscard]] std::string words(int code) const;

 private:
  z_stream stream_{};
  bool started_ = false;
};

}  // namespace codec
#endif
