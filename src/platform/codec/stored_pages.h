// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Any range of the stored file, read in whole aligned pieces: the records a format keeps apart from
// its data (zip's central directory, xz's index, zstd's block headers). The watcher never sees
// these reads.
#include <cstddef>
#include <cstdint>

#include "platform/codec/aligned_buffer.h"
#include "platform/device_io.h"

namespace codec {

class StoredPages {
 public:
  static constexpr std::size_t kPieceBytes = std::size_t{64} << 10U;

  // pieceBytes: a multiple of kReadBackAlignment; small where the reads hop over the file.
  explicit StoredPages(platform::BlockHandle& stored, std::size_t pieceBytes = kPieceBytes)
      : stored_(stored), buffer_(pieceBytes) {}

  // Copies the bytes at offset into dest: how many there were (fewer at the file's end).
  [[nodiscard]] platform::Result<std::size_t> read(std::uint64_t offset, std::uint8_t* dest, std::size_t bytes);

 private:
  platform::BlockHandle& stored_;
  AlignedBuffer buffer_;
  std::uint64_t pieceOffset_ = 0;
  std::size_t pieceBytes_ = 0;
  bool loaded_ = false;
};

}  // namespace codec
