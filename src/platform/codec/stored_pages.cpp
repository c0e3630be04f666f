// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/codec/stored_pages.h"

#include <algorithm>
#include <cstring>

namespace codec {

// Copies any byte range out of the stored file through one cached, aligned piece, loading another
// when the range leaves it. Reads close together therefore share one device read.
platform::Result<std::size_t> StoredPages::read(std::uint64_t offset, std::uint8_t* dest, std::size_t bytes) {
  std::size_t copied = 0;
  while (copied < bytes) {
    const std::uint64_t at = offset + copied;
    // Tested against the full piece size, so a short last piece still counts as loaded and is not
    // read again.
    if (!loaded_ || at < pieceOffset_ || at >= pieceOffset_ + buffer_.size()) {
      // With 64 KiB pieces, offset 70000 loads the piece at 65536.
      pieceOffset_ = at - at % buffer_.size();
      const platform::Result<std::size_t> got = stored_.readAt(pieceOffset_, buffer_.data(), buffer_.size());
      if (!got.ok()) {
        // The offset and perhaps the buffer have already changed, so the old piece must not be
        // used again.
        loaded_ = false;
        return got;
      }
      pieceBytes_ = got.value;
      loaded_ = true;
    }
    const auto inPiece = static_cast<std::size_t>(at - pieceOffset_);
    if (inPiece >= pieceBytes_) break;  // past the file's end
    const std::size_t take = std::min(bytes - copied, pieceBytes_ - inPiece);
    std::memcpy(dest + copied, buffer_.data() + inPiece, take);
    copied += take;
  }
  return platform::Result<std::size_t>::success(copied);
}

}  // namespace codec
