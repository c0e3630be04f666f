// SPDX-License-Identifier: GPL-3.0-or-later
// The one file of a zip: what precedes its data is passed over, its data is copied (stored) or
// inflated (raw deflate), and its CRC-32 and sizes are checked against the central directory's;
// what follows it (a data descriptor, the directory) is read through to the file's end.
#include "platform/codec/stream_decoder.h"

#ifdef SEKTORO_HAVE_ZLIB
#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/codec/decode_texts.h"
#include "platform/codec/zlib_inflater.h"

namespace codec {

namespace {

class ZipDecoder : public StreamDecoder {
 public:
  explicit ZipDecoder(const ZipEntry& entry) : entry_(entry) {}

  bool start() { return entry_.method != 8 || inflater_.start(Inflater::Wrapper::Raw); }

  DecodeStep decode(const std::uint8_t* input, std::size_t inputBytes, bool last, std::uint8_t* output,
                    std::size_t outputBytes) override {
    DecodeStep step;
    const std::uint64_t dataEnd = entry_.dataOffset + entry_.compressedSize;
    if (at_ < entry_.dataOffset) {
      step.consumed = static_cast<std::size_t>(std::min<std::uint64_t>(inputBytes, entry_.dataOffset - at_));
    } else if (!dataEnded_) {
      const auto inData = static_cast<std::size_t>(std::min<std::uint64_t>(inputBytes, dataEnd - at_));
      if (!take(input, inData, output, outputBytes, step)) return step;
      const bool atDataEnd = at_ + step.consumed == dataEnd;
      if (entry_.method == 0 && atDataEnd) dataEnded_ = true;
      if (dataEnded_) {
        if (!check(step)) return step;
        step.consumed = inputBytes;  // what follows the data is passed over with it
      } else if (atDataEnd && step.produced == 0) {
        // All of its data is in, and inflate has nothing more to give, yet its stream goes on.
        step.failure = damagedText("zip", "its deflate data runs past the size its directory records");
        return step;
      }
    } else {
      step.consumed = inputBytes;  // a data descriptor, the central directory
    }
    at_ += step.consumed;
    settleAtInputEnd(step, inputBytes, last, dataEnded_, "zip");
    return step;
  }

 private:
  // The file's data: copied or inflated, counted and summed.
  bool take(const std::uint8_t* input, std::size_t inputBytes, std::uint8_t* output, std::size_t outputBytes,
            DecodeStep& step) {
    if (entry_.method == 0) {
      step.consumed = std::min(inputBytes, outputBytes);
      std::memcpy(output, input, step.consumed);
      step.produced = step.consumed;
    } else {
      const Inflater::Outcome outcome = inflater_.inflateSome(input, inputBytes, output, outputBytes);
      step.consumed = outcome.consumed;
      step.produced = outcome.produced;
      if (outcome.code == Z_STREAM_END) {
        dataEnded_ = true;
        if (at_ + step.consumed != entry_.dataOffset + entry_.compressedSize) {
          step.failure = damagedText("zip", "its deflate data ends before the size its directory records");
          return false;
        }
      } else if (outcome.code != Z_OK && outcome.code != Z_BUF_ERROR) {
        step.failure = damagedText("zip", inflater_.words(outcome.code));
        return false;
      }
    }
    crc_ = static_cast<std::uint32_t>(
        crc32(crc_, output, static_cast<uInt>(std::min<std::size_t>(step.produced, UINT_MAX))));
    decoded_ += step.produced;
    if (decoded_ > entry_.size) {
      step.failure = sizeMismatchText("zip", decoded_, entry_.size);
      return false;
    }
    return true;
  }

  // At the data's end: the directory's size and CRC-32 must hold.
  bool check(DecodeStep& step) const {
    if (decoded_ != entry_.size) {
      step.failure = sizeMismatchText("zip", decoded_, entry_.size);
      return false;
    }
    if (crc_ != entry_.crc32) {
      step.failure = damagedText("zip", "CRC-32 does not match");
      return false;
    }
    return true;
  }

  ZipEntry entry_;
  Inflater inflater_;
  std::uint64_t at_ = 0;  // the stored file's offset of the next input byte
  std::uint64_t decoded_ = 0;
  std::uint32_t crc_ = 0;
  bool dataEnded_ = false;
};

}  // namespace

StreamDecoderPtr makeZipDecoder(const ZipEntry& entry) {
  auto decoder = std::make_unique<ZipDecoder>(entry);
  if (!decoder->start()) return nullptr;
  return decoder;
}

}  // namespace codec

#else

namespace codec {
StreamDecoderPtr makeZipDecoder(const ZipEntry& /*entry*/) { return nullptr; }
}  // namespace codec

#endif
