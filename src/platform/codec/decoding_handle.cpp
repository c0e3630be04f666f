// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/codec/decoding_handle.h"

#include <algorithm>
#include <utility>

#include "platform/codec/codec_errors.h"
#include "platform/codec/decode_texts.h"

namespace codec {

namespace {

// Serves reads at any offset from a decoder that only runs forward. A read first brings the
// decoder to its offset, by restarting or by decoding into a scratch buffer, and then decodes into
// the caller's buffer, taking stored pieces from the stream as the decoder uses them up. The
// decoder, the stream, the current piece and the position describe one pass over the file, so a
// restart has to reset them together. Damage is remembered and fails every later read, whereas an
// I/O error is returned and forgotten.
constexpr std::size_t kDroppedBytes = std::size_t{256} << 10U;

}  // namespace

// stream_ refers to *stored_, so stored_ has to stay declared before it in the class. The decoder
// must not be null, since the first pass uses it unchecked; makeDecoder serves the restarts.
DecodingHandle::DecodingHandle(platform::BlockHandlePtr stored, Format format, std::uint64_t storedLength,
                               std::optional<std::uint64_t> recordedSize, DecoderFactory makeDecoder,
                               StreamDecoderPtr decoder)
    : stored_(std::move(stored)),
      format_(format),
      storedLength_(storedLength),
      recordedSize_(recordedSize),
      makeDecoder_(std::move(makeDecoder)),
      decoder_(std::move(decoder)),
      stream_(*stored_) {}

platform::Result<std::uint64_t> DecodingHandle::length() {
  if (!recordedSize_) return platform::Result<std::uint64_t>::failure(platform::kErrorSizeUnknown);
  return platform::Result<std::uint64_t>::success(*recordedSize_);
}

platform::Result<std::size_t> DecodingHandle::readAt(std::uint64_t offset, void* buffer, std::size_t bytes) {
  using ReadResult = platform::Result<std::size_t>;
  if (closed_) return ReadResult::failure(kErrorHandleClosed);
  if (!failureText_.empty()) return ReadResult::failure(platform::kErrorImageDamaged);
  // A waiting watcher forces a restart even when the read lies ahead, because it has to see the
  // stored file from its first byte.
  if (offset < position_ || pendingWatcher_) {
    if (const platform::Status restarted = restart(); !restarted.ok()) return ReadResult::failure(restarted);
    // Attached only after restart() has rewound the stream. The exchange leaves the pending one
    // empty, so the next read does not restart again; if the restart failed, it still waits.
    if (pendingWatcher_) stream_.watch(std::exchange(pendingWatcher_, nullptr));
  }
  while (position_ < offset) {
    if (dropped_.empty()) dropped_.resize(kDroppedBytes);
    // From position 0 to offset 600 KiB this drops 256, 256 and then 88 KiB.
    const auto skip = static_cast<std::size_t>(std::min<std::uint64_t>(dropped_.size(), offset - position_));
    const ReadResult skipped = decodeInto(dropped_.data(), skip);
    if (!skipped.ok()) return skipped;
    if (skipped.value < skip) return ReadResult::success(0);  // past the decoded end
  }
  return decodeInto(static_cast<std::uint8_t*>(buffer), bytes);
}

platform::Result<std::size_t> DecodingHandle::decodeInto(std::uint8_t* output, std::size_t bytes) {
  using ReadResult = platform::Result<std::size_t>;
  const char* name = formatName(format_);
  std::size_t produced = 0;
  while (produced < bytes && !ended_) {
    // The next piece is fetched only when the last is used up; replacing it sooner would lose
    // bytes the decoder has yet to take.
    if (inputUsed_ == input_.bytes && !stream_.ended()) {
      // An I/O error is the stored file's, not the data's: it does not stick, and says so itself.
      const platform::Result<StoredStream::Piece> piece = stream_.next();
      if (!piece.ok()) return ReadResult::failure(piece.error);
      input_ = piece.value;
      inputUsed_ = 0;
    }
    // This may be 0 once the stream has ended: the decoder is still called, to give out what it
    // holds back or to report its end.
    const std::size_t offered = input_.bytes - inputUsed_;
    const DecodeStep step =
        decoder_->decode(input_.data + inputUsed_, offered, stream_.ended(), output + produced, bytes - produced);
    inputUsed_ += step.consumed;
    produced += step.produced;
    position_ += step.produced;
    if (!step.failure.empty()) return fail(step.failure);
    // Checked after every step, so data that decodes to more than its record is stopped early
    // instead of being decoded to its end.
    if (recordedSize_ && position_ > *recordedSize_) return fail(sizeMismatchText(name, position_, *recordedSize_));
    if (step.ended) {
      ended_ = true;
      // Too short counts as damage as well: with 1000 bytes recorded, an end at 900 fails.
      if (recordedSize_ && position_ != *recordedSize_) {
        return fail(sizeMismatchText(name, position_, *recordedSize_));
      }
    } else if (step.consumed == 0 && step.produced == 0 && (offered > 0 || stream_.ended())) {
      // A decoder that neither moves nor ends would hold the read for ever.
      return fail(stream_.ended() ? truncatedText(name) : damagedText(name, "the decoder takes no more data"));
    }
  }
  return ReadResult::success(produced);
}

platform::Status DecodingHandle::restart() {
  // The new decoder is made before anything changes, so a failure here leaves the current pass as
  // it was.
  StreamDecoderPtr fresh = makeDecoder_();
  if (!fresh) return platform::kErrorCompressionUnavailable;
  decoder_ = std::move(fresh);
  stream_.rewind();
  input_ = {};
  inputUsed_ = 0;
  position_ = 0;
  ended_ = false;
  return platform::kSuccess;
}

// Bytes decoded earlier in the same call are not reported: the whole read fails.
platform::Result<std::size_t> DecodingHandle::fail(std::string text) {
  failureText_ = std::move(text);
  return platform::Result<std::size_t>::failure(platform::kErrorImageDamaged);
}

platform::Result<std::size_t> DecodingHandle::writeAt(std::uint64_t /*offset*/, const void* /*buffer*/,
                                                      std::size_t /*bytes*/) {
  return platform::Result<std::size_t>::failure(kErrorNotSupported);
}

std::optional<platform::StoredImage> DecodingHandle::storedImage() const {
  // The bytes read are capped at the stored length, so progress never shows more than the whole
  // file.
  return platform::StoredImage{formatName(format_), storedLength_, std::min(stream_.bytesRead(), storedLength_),
                               recordedSize_.has_value()};
}

void DecodingHandle::watchStored(std::function<void(const std::uint8_t* data, std::size_t bytes)> watcher) {
  // No watcher: whoever watched is let go at once (it may be gone before the next read).
  if (!watcher) {
    // A watcher may be waiting here or already attached to the stream, so both places are cleared.
    pendingWatcher_ = nullptr;
    stream_.watch(nullptr);
    return;
  }
  // The watcher checks the file as stored: it must see it whole, from its first byte.
  if (stream_.bytesRead() == 0) {
    stream_.watch(std::move(watcher));
  } else {
    pendingWatcher_ = std::move(watcher);
  }
}

platform::Status DecodingHandle::close() {
  if (closed_) return kErrorHandleClosed;
  // Set before the stored handle closes, so even if that close fails, a second call does not
  // repeat it.
  closed_ = true;
  return stored_->close();
}

}  // namespace codec
