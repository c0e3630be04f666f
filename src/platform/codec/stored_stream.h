// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The stored file read front to back in large aligned pieces (a read-back handle takes nothing
// else), each piece shown to the watcher as it is read: it sees the file once, in order.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/codec/aligned_buffer.h"
#include "platform/device_io.h"

namespace codec {

using StoredWatcher = std::function<void(const std::uint8_t* data, std::size_t bytes)>;

class StoredStream {
 public:
  static constexpr std::size_t kPieceBytes = std::size_t{1} << 20U;

  explicit StoredStream(platform::BlockHandle& stored) : stored_(stored), buffer_(kPieceBytes) {}

  struct Piece {
    const std::uint8_t* data = nullptr;
    std::size_t bytes = 0;
  };
  // The next piece, good until the next call; after the file's last piece, empty pieces.
  [[nodiscard]] platform::Result<Piece> next();
  // Whether the last piece was the file's last (it came back short).
  [[nodiscard]] bool ended() const { return ended_; }
  // Bytes read so far in this pass.
  [[nodiscard]] std::uint64_t bytesRead() const { return offset_; }
  // From the file's start again; the watcher, who sees one pass, is let go.
  void rewind();
  void watch(StoredWatcher watcher) { watcher_ = std::move(watcher); }

 private:
  platform::BlockHandle& stored_;
  AlignedBuffer buffer_;
  std::uint64_t offset_ = 0;
  bool ended_ = false;
  StoredWatcher watcher_;
};

}  // namespace codec
