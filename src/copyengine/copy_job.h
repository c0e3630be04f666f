// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one record of the running sector copy.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "copyengine/page_aligned.h"
#include "platform/device_io.h"

namespace copyengine {

struct CopyJob {
  platform::BlockHandlePtr devicehandle;
  platform::BlockHandlePtr imagehandle;
  std::int32_t sectorbytes = 0;
  std::int32_t chunksectors = 0;
  PageBuffer chunkbuffer;  // page-aligned: raw devices take no other
  // Counts and positions are 64-bit: a disk of 2^31 sectors or more (1 TiB of 512-byte sectors)
  // is copied whole.
  std::int64_t sectorsdone = 0;
  std::int64_t totalsectors = 0;
  // Where a disc's ISO 9660 volume ends, when what follows it (run-out sectors, typically) fits
  // one read of the buffer; 0 when there is no such end. See runOutEnd.
  std::int64_t volumeend = 0;
  std::vector<platform::BlockHandlePtr> lockhandles;
  // The job's cancel: asked for from any thread, it ends what the job's handles wait for (see
  // BlockHandle::cancelOn), those it opens later included. Each job has its own.
  std::shared_ptr<platform::CancelToken> cancel;
  // Given the source's bytes of every chunk once they are written, in order (a verify hashes
  // them); empty when nobody asks.
  std::function<void(const std::uint8_t* data, std::size_t bytes)> ontransfer;

  // Derived, never stored, so that they cannot fall out of step with what they derive from.
  [[nodiscard]] std::int32_t chunkbytes() const {
    return static_cast<std::int32_t>(std::int64_t{sectorbytes} * chunksectors);
  }
  // In 64 bits: past 4 GiB a 32-bit product would wrap.
  [[nodiscard]] std::int64_t byteoffset() const { return sectorsdone * std::int64_t{sectorbytes}; }

  // What the bar measures: the sectors copied of the total, or, for a restore from a compressed
  // image that does not record its size, the image file's bytes read of its length, counted in
  // sectors (how far the copy is in sectors cannot be told).
  [[nodiscard]] std::int64_t progressDone() const {
    const std::optional<platform::StoredImage> stored = storedOfUnknownSize();
    return stored ? inSectors(stored->storedRead) : sectorsdone;
  }
  [[nodiscard]] std::int64_t progressTotal() const {
    const std::optional<platform::StoredImage> stored = storedOfUnknownSize();
    return stored ? inSectors(stored->storedLength) : totalsectors;
  }
  // The compressed image being restored, where it does not record its size.
  [[nodiscard]] std::optional<platform::StoredImage> storedOfUnknownSize() const {
    if (!imagehandle) return std::nullopt;
    std::optional<platform::StoredImage> stored = imagehandle->storedImage();
    if (stored && stored->sizeKnown) return std::nullopt;
    return stored;
  }
  [[nodiscard]] std::int64_t inSectors(std::uint64_t bytes) const {
    return static_cast<std::int64_t>(bytes / static_cast<std::uint64_t>(sectorbytes > 0 ? sectorbytes : 1));
  }
};

}  // namespace copyengine
