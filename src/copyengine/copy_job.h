// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one record of the running sector copy.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "copyengine/page_aligned.h"
#include "platform/device_io.h"

namespace copyengine {

struct CopyJob {
  platform::BlockHandlePtr devicehandle;
  platform::BlockHandlePtr imagehandle;
  std::int32_t sectorbytes = 0;
  std::int32_t chunksectors = 0;
  std::int32_t chunkbytes = 0;  // always sectorbytes * chunksectors
  PageBuffer chunkbuffer;       // page-aligned: raw devices take no other
  // Counts and positions are 64-bit: a disk of 2^31 sectors or more (1 TiB of 512-byte sectors)
  // is copied whole.
  std::int64_t sectorsdone = 0;
  std::int64_t totalsectors = 0;
  std::int64_t byteoffset = 0;  // always sectorsdone * sectorbytes, in 64 bits
  // Where a disc's ISO 9660 volume ends, when what follows it (run-out sectors, typically) fits
  // one read of the buffer; 0 when there is no such end. See runOutEnd.
  std::int64_t volumeend = 0;
  std::vector<platform::BlockHandlePtr> lockhandles;
  // Given the source's bytes of every chunk once they are written, in order (a verify hashes
  // them); empty when nobody asks.
  std::function<void(const std::uint8_t* data, std::size_t bytes)> ontransfer;
};

}  // namespace copyengine
