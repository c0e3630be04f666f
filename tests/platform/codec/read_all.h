// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reads a decoding handle as a copy does: in order, in chunks, to a read that returns nothing.
#include <cstdint>
#include <vector>

#include "platform/device_io.h"

namespace codectest {

struct ReadOutcome {
  std::vector<std::uint8_t> bytes;                 // what the reads gave
  platform::ErrorCode error = platform::kSuccess;  // the read that failed, if one did
  bool reachedEnd = false;                         // a read returned nothing: the whole image was read
};

inline ReadOutcome readAll(platform::BlockHandle& handle, std::size_t chunk = std::size_t{32} << 10U) {
  ReadOutcome outcome;
  std::vector<std::uint8_t> buffer(chunk);
  for (;;) {
    const platform::Result<std::size_t> read = handle.readAt(outcome.bytes.size(), buffer.data(), buffer.size());
    if (!read.ok()) {
      outcome.error = read.error;
      return outcome;
    }
    if (read.value == 0) {
      outcome.reachedEnd = true;
      return outcome;
    }
    outcome.bytes.insert(outcome.bytes.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(read.value));
  }
}

}  // namespace codectest
