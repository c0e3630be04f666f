// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/codec/zstd_encoding_handle.h"

#ifdef SEKTORO_HAVE_ZSTD
#include <zstd.h>
#include <zstd_errors.h>

#include <memory>
#include <optional>
#include <thread>
#include <utility>

#include "platform/codec/aligned_buffer.h"
#include "platform/codec/codec_errors.h"
#include "platform/codec/image_codec.h"
#include "platform/codec/zstd_encoder_shape.h"

namespace codec {

namespace {

// Where the file offers no room of its own, the compressed bytes gather here and go to it in
// pieces of this size.
constexpr std::size_t kOutputBytes = std::size_t{1} << 20U;
// How much room the file is asked for at a time (the most a write ring builds in place).
constexpr std::size_t kRoomBytes = std::size_t{256} << 10U;

class ZstdEncodingHandle : public platform::BlockHandle {
 public:
  ZstdEncodingHandle(platform::BlockHandlePtr created, ZSTD_CCtx* context)
      : created_(std::move(created)), context_(context), output_(kOutputBytes) {}

  bool configure() { return configureEncoder(context_.get(), encoderShape(std::thread::hardware_concurrency())); }

  platform::Result<std::uint32_t> bytesPerSector() override { return created_->bytesPerSector(); }
  platform::Result<std::uint64_t> length() override { return platform::Result<std::uint64_t>::success(taken_); }
  platform::Result<std::uint32_t> diskNumber() override { return created_->diskNumber(); }
  platform::Status lock() override { return created_->lock(); }
  platform::Status dismount() override { return created_->dismount(); }

  platform::Result<std::size_t> readAt(std::uint64_t /*offset*/, void* /*buffer*/, std::size_t /*bytes*/) override {
    return platform::Result<std::size_t>::failure(kErrorNotSupported);
  }

  platform::Result<std::size_t> writeAt(std::uint64_t offset, const void* buffer, std::size_t bytes) override {
    using WriteResult = platform::Result<std::size_t>;
    if (closed_) return WriteResult::failure(kErrorHandleClosed);
    if (!failureText_.empty()) return WriteResult::failure(kErrorCompressionFailed);
    if (offset != taken_ || frameEnded_) return WriteResult::failure(kErrorWriteOutOfOrder);
    ZSTD_inBuffer input{buffer, bytes, 0};
    while (input.pos < input.size) {
      const platform::Result<std::size_t> step = compress(input, ZSTD_e_continue);
      if (!step.ok()) return WriteResult::failure(step.error);
    }
    taken_ += bytes;
    return WriteResult::success(bytes);
  }

  platform::Status flush() override {
    if (closed_) return kErrorHandleClosed;
    if (!failureText_.empty()) return kErrorCompressionFailed;
    if (!frameEnded_) {
      // zstd checks the told size only where the frame is one job: a save cut short must not end
      // as a whole frame whatever its number of jobs.
      if (told_ && *told_ != taken_) {
        failureText_ = std::string("The image could not be compressed (zstd: ") +
                       ZSTD_getErrorString(ZSTD_error_srcSize_wrong) + ").";
        return kErrorCompressionFailed;
      }
      ZSTD_inBuffer none{nullptr, 0, 0};
      for (std::size_t left = 1; left != 0;) {
        const platform::Result<std::size_t> step = compress(none, ZSTD_e_end);
        if (!step.ok()) return step.error;
        left = step.value;
      }
      if (const platform::Status written = writeOutput(); !written.ok()) return written;
      frameEnded_ = true;
      // The frame is whole: its workers, jobs and buffers are not needed again (a Verify reads
      // the image back after this).
      context_.reset();
    }
    return created_->flush();
  }

  [[nodiscard]] std::string failureText() const override { return failureText_; }
  [[nodiscard]] std::string identity() const override { return created_->identity(); }
  void cancelOn(std::shared_ptr<platform::CancelToken> token) override { created_->cancelOn(std::move(token)); }
  // The file beneath read back and decoded: the save's own read-back gives what was saved.
  ReadBackOpener readBackOpener() override {
    ReadBackOpener stored = created_->readBackOpener();
    if (!stored) return {};
    return [stored]() -> platform::Result<platform::BlockHandlePtr> {
      platform::Result<platform::BlockHandlePtr> opened = stored();
      if (!opened.ok()) return opened;
      return openDecodedAs(std::move(opened.value), Format::Zstd);
    };
  }

  void expectLength(std::uint64_t bytes) override {
    // Only before the first write: the header is written with the frame's start.
    if (taken_ == 0 && context_ && ZSTD_isError(ZSTD_CCtx_setPledgedSrcSize(context_.get(), bytes)) == 0U)
      told_ = bytes;
  }

  platform::Status close() override {
    if (closed_) return kErrorHandleClosed;
    closed_ = true;
    context_.reset();
    return created_->close();
  }

 private:
  // One step of the compressor: for ZSTD_e_end, what is left to flush of the frame (0: it ended).
  // Its output is built in the file's own room where the file offers it, and taken from there
  // without a copy; otherwise it gathers in output_, written out whenever that is full.
  platform::Result<std::size_t> compress(ZSTD_inBuffer& input, ZSTD_EndDirective directive) {
    using StepResult = platform::Result<std::size_t>;
    // Not while output_ holds bytes: they come first.
    void* room = used_ == 0 ? created_->writeSpace(stored_, kRoomBytes) : nullptr;
    ZSTD_outBuffer out =
        room != nullptr ? ZSTD_outBuffer{room, kRoomBytes, 0} : ZSTD_outBuffer{output_.data(), output_.size(), used_};
    const std::size_t hint = ZSTD_compressStream2(context_.get(), &out, &input, directive);
    if (ZSTD_isError(hint) != 0U) {
      failureText_ = std::string("The image could not be compressed (zstd: ") + ZSTD_getErrorName(hint) + ").";
      return StepResult::failure(kErrorCompressionFailed);
    }
    if (room != nullptr) {
      if (out.pos == 0) return StepResult::success(hint);
      // The room is good for this one write only: all of it is taken, or the save fails.
      const platform::Result<std::size_t> written = created_->writeAt(stored_, room, out.pos);
      if (!written.ok()) return StepResult::failure(written.error);
      if (written.value != out.pos) return StepResult::failure(platform::kErrorIncompleteWrite);
      stored_ += out.pos;
      return StepResult::success(hint);
    }
    used_ = out.pos;
    if (used_ == output_.size()) {
      if (const platform::Status written = writeOutput(); !written.ok()) return StepResult::failure(written);
    }
    return StepResult::success(hint);
  }

  // The compressed bytes gathered in output_, to the file at its next offset.
  platform::Status writeOutput() {
    std::size_t done = 0;
    while (done < used_) {
      const platform::Result<std::size_t> written = created_->writeAt(stored_, output_.data() + done, used_ - done);
      if (!written.ok()) return written.error;
      if (written.value == 0) return platform::kErrorIncompleteWrite;
      done += written.value;
      stored_ += written.value;
    }
    used_ = 0;
    return platform::kSuccess;
  }

  struct Free {
    void operator()(ZSTD_CCtx* context) const { ZSTD_freeCCtx(context); }
  };
  platform::BlockHandlePtr created_;
  std::unique_ptr<ZSTD_CCtx, Free> context_;
  AlignedBuffer output_;
  std::size_t used_ = 0;               // of output_, compressed bytes not yet written
  std::uint64_t taken_ = 0;            // decoded bytes taken
  std::optional<std::uint64_t> told_;  // the decoded size the frame's header records
  std::uint64_t stored_ = 0;           // compressed bytes written to the file
  bool frameEnded_ = false;
  bool closed_ = false;
  std::string failureText_;
};

}  // namespace

platform::BlockHandlePtr makeZstdEncodingHandle(platform::BlockHandlePtr created) {
  ZSTD_CCtx* context = ZSTD_createCCtx();
  if (context == nullptr) return nullptr;
  auto handle = std::make_unique<ZstdEncodingHandle>(std::move(created), context);
  if (!handle->configure()) return nullptr;
  return handle;
}

}  // namespace codec

#else

namespace codec {
platform::BlockHandlePtr makeZstdEncodingHandle(platform::BlockHandlePtr /*created*/) { return nullptr; }
}  // namespace codec

#endif
