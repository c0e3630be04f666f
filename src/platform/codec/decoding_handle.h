// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A compressed image read as its decoded bytes. It owns the stored file's handle, reads it front
// to back in aligned pieces, and feeds them to the format's decoder. Reads come in order; one
// further ahead decodes and drops up to it, one further back decodes again from the start.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/codec/image_codec.h"
#include "platform/codec/stored_stream.h"
#include "platform/codec/stream_decoder.h"

namespace codec {

class DecodingHandle : public platform::BlockHandle {
 public:
  using DecoderFactory = std::function<StreamDecoderPtr()>;

  // recordedSize: the decoded size the file records, where it does.
  DecodingHandle(platform::BlockHandlePtr stored, Format format, std::uint64_t storedLength,
                 std::optional<std::uint64_t> recordedSize, DecoderFactory makeDecoder, StreamDecoderPtr decoder);

  platform::Result<std::uint32_t> bytesPerSector() override { return stored_->bytesPerSector(); }
  platform::Result<std::uint64_t> length() override;
  platform::Result<std::uint32_t> diskNumber() override { return stored_->diskNumber(); }
  platform::Status lock() override { return stored_->lock(); }
  platform::Status dismount() override { return stored_->dismount(); }
  platform::Result<std::size_t> readAt(std::uint64_t offset, void* buffer, std::size_t bytes) override;
  platform::Result<std::size_t> writeAt(std::uint64_t offset, const void* buffer, std::size_t bytes) override;
  platform::Status flush() override { return platform::kSuccess; }
  [[nodiscard]] std::optional<platform::StoredImage> storedImage() const override;
  void watchStored(std::function<void(const std::uint8_t* data, std::size_t bytes)> watcher) override;
  [[nodiscard]] std::string failureText() const override { return failureText_; }
  [[nodiscard]] std::string identity() const override { return stored_->identity(); }
  void cancelOn(std::shared_ptr<platform::CancelToken> token) override { stored_->cancelOn(std::move(token)); }
  platform::Status close() override;

 private:
  // Decodes up to bytes into output: fewer only at the decoded end.
  platform::Result<std::size_t> decodeInto(std::uint8_t* output, std::size_t bytes);
  platform::Status restart();
  platform::Result<std::size_t> fail(std::string text);

  platform::BlockHandlePtr stored_;
  Format format_;
  std::uint64_t storedLength_;
  std::optional<std::uint64_t> recordedSize_;
  DecoderFactory makeDecoder_;
  StreamDecoderPtr decoder_;
  StoredStream stream_;
  StoredStream::Piece input_;
  std::size_t inputUsed_ = 0;
  std::uint64_t position_ = 0;  // decoded bytes given so far
  bool ended_ = false;
  bool closed_ = false;
  std::string failureText_;  // not empty: decoding failed, and every later read fails so
  std::vector<std::uint8_t> dropped_;
  // A watcher that came after reading began: it sees the next pass, which the next read starts.
  StoredWatcher pendingWatcher_;
};

}  // namespace codec
