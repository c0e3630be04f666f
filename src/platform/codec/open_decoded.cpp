// SPDX-License-Identifier: GPL-3.0-or-later
// Opening an image to read: raw images as they are, compressed ones wrapped in a decoding handle
// once their decoded size (where the format records it) has been read. And a save's zstd writer.
#include "platform/codec/codec_errors.h"
#include "platform/codec/decoding_handle.h"
#include "platform/codec/image_codec.h"
#include "platform/codec/stored_pages.h"
#include "platform/codec/xz_index.h"
#include "platform/codec/zip_directory.h"
#include "platform/codec/zstd_encoding_handle.h"
#include "platform/codec/zstd_frames.h"

namespace codec {

namespace {

using HandleResult = platform::Result<platform::BlockHandlePtr>;
using SizeResult = platform::Result<std::optional<std::uint64_t>>;

// Enough of the head for skippable zstd frames before the first real one.
constexpr std::size_t kHeadBytes = std::size_t{64} << 10U;

platform::ErrorCode unavailableCode(Format format) {
  switch (format) {
    case Format::Zstd:
      return kErrorZstdUnavailable;
    case Format::Xz:
      return kErrorXzUnavailable;
    case Format::Gzip:
      return kErrorGzipUnavailable;
    case Format::Bzip2:
      return kErrorBzip2Unavailable;
    case Format::Zip:
      return kErrorZipUnavailable;
    case Format::Raw:
      break;
  }
  return platform::kErrorCompressionUnavailable;
}

// The handle is closed on every failure: the caller gave it up.
HandleResult refuse(platform::BlockHandlePtr stored, platform::ErrorCode code) {
  static_cast<void>(stored->close());
  return HandleResult::failure(code);
}

// The decoded size the format records (nullopt where it does not), and the decoder for it.
struct Measured {
  std::optional<std::uint64_t> size;
  DecodingHandle::DecoderFactory makeDecoder;
};

platform::Result<Measured> measure(Format format, platform::BlockHandle& stored, std::uint64_t storedLength) {
  using MeasuredResult = platform::Result<Measured>;
  switch (format) {
    case Format::Zstd: {
      // A block header every few dozen KiB across the whole file: one aligned page for each.
      StoredPages headers(stored, platform::kReadBackAlignment);
      const SizeResult size = zstdDecodedSize(headers, storedLength);
      if (!size.ok()) return MeasuredResult::failure(size.error);
      return MeasuredResult::success(Measured{size.value, makeZstdDecoder});
    }
    case Format::Xz: {
      StoredPages pages(stored);
      const platform::Result<std::uint64_t> size = xzDecodedSize(pages, storedLength);
      if (!size.ok()) return MeasuredResult::failure(size.error);
      return MeasuredResult::success(Measured{size.value, makeXzDecoder});
    }
    case Format::Zip: {
      StoredPages pages(stored);
      const platform::Result<ZipEntry> entry = readZipEntry(pages, storedLength);
      if (!entry.ok()) return MeasuredResult::failure(entry.error);
      const ZipEntry found = entry.value;
      return MeasuredResult::success(Measured{found.size, [found] { return makeZipDecoder(found); }});
    }
    case Format::Gzip:
      return MeasuredResult::success(Measured{std::nullopt, makeGzipDecoder});
    case Format::Bzip2:
      return MeasuredResult::success(Measured{std::nullopt, makeBzip2Decoder});
    case Format::Raw:
      break;
  }
  return MeasuredResult::failure(platform::kErrorCompressionUnavailable);
}

HandleResult open(platform::BlockHandlePtr stored, std::optional<Format> expected) {
  const platform::Result<std::uint64_t> storedLength = stored->length();
  if (!storedLength.ok()) return refuse(std::move(stored), storedLength.error);
  Format format = Format::Raw;
  {
    AlignedBuffer head(kHeadBytes);
    const platform::Result<std::size_t> read = stored->readAt(0, head.data(), head.size());
    if (!read.ok()) return refuse(std::move(stored), read.error);
    format = detectFormat(head.data(), read.value);
  }
  if (expected && format != *expected) return refuse(std::move(stored), platform::kErrorImageDamaged);
  if (format == Format::Raw) return HandleResult::success(std::move(stored));
  if (!canRead(format)) return refuse(std::move(stored), unavailableCode(format));

  platform::Result<Measured> measured = measure(format, *stored, storedLength.value);
  if (!measured.ok()) return refuse(std::move(stored), measured.error);
  StreamDecoderPtr decoder = measured.value.makeDecoder();
  if (!decoder) return refuse(std::move(stored), unavailableCode(format));
  return HandleResult::success(
      std::make_unique<DecodingHandle>(std::move(stored), format, storedLength.value, measured.value.size,
                                       std::move(measured.value.makeDecoder), std::move(decoder)));
}

}  // namespace

HandleResult openDecoded(platform::BlockHandlePtr stored) { return open(std::move(stored), std::nullopt); }

HandleResult openDecodedAs(platform::BlockHandlePtr stored, Format format) { return open(std::move(stored), format); }

HandleResult zstdEncoded(platform::BlockHandlePtr created) {
  if (!canWriteZstd()) return refuse(std::move(created), platform::kErrorCompressionUnavailable);
  platform::BlockHandlePtr encoder = makeZstdEncodingHandle(std::move(created));
  if (!encoder) return HandleResult::failure(platform::kErrorCompressionUnavailable);
  return HandleResult::success(std::move(encoder));
}

}  // namespace codec
