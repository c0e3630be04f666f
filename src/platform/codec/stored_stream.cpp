// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/codec/stored_stream.h"

namespace codec {

platform::Result<StoredStream::Piece> StoredStream::next() {
  if (ended_) return platform::Result<Piece>::success(Piece{buffer_.data(), 0});
  const platform::Result<std::size_t> read = stored_.readAt(offset_, buffer_.data(), buffer_.size());
  if (!read.ok()) return platform::Result<Piece>::failure(read.error);
  // A short read is the file's end: the next read would start off the alignment.
  ended_ = read.value < buffer_.size();
  offset_ += read.value;
  if (watcher_ && read.value > 0) watcher_(buffer_.data(), read.value);
  return platform::Result<Piece>::success(Piece{buffer_.data(), read.value});
}

void StoredStream::rewind() {
  offset_ = 0;
  ended_ = false;
  watcher_ = nullptr;
}

}  // namespace codec
