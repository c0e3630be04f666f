// SPDX-License-Identifier: GPL-3.0-or-later
// Any file offered as an image to restore: its first bytes, zip's directory, zstd's frame headers,
// xz's index and the decoders' streams are all the file's word.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/codec/image_codec.h"
#include "platform/codec/memory_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto state = codectest::memoryState(std::vector<std::uint8_t>(data, data + size));
  platform::Result<platform::BlockHandlePtr> opened = codec::openDecoded(codectest::memoryFile(state));
  if (!opened.ok()) {
    // Refused with a code that has its own text, and the file let go.
    FUZZ_CHECK(!codec::codecMessage(opened.error).empty());
    FUZZ_CHECK(state->closed);
    return 0;
  }
  platform::BlockHandle& image = *opened.value;
  if (!image.storedImage()) return 0;  // raw: read as it is stored
  const platform::Result<std::uint64_t> recorded = image.length();
  // Decoded in the copy's steps, up to a bound: what decodes far larger is not this input's worth.
  constexpr std::uint64_t kBound = std::uint64_t{8} << 20;
  std::vector<std::uint8_t> chunk(std::size_t{1} << 16);
  std::uint64_t decoded = 0;
  bool ended = false;
  while (decoded < kBound) {
    const platform::Result<std::size_t> read = image.readAt(decoded, chunk.data(), chunk.size());
    if (!read.ok()) {
      // A failure of the data says why in the decoder's words.
      if (read.error == platform::kErrorImageDamaged) FUZZ_CHECK(!image.failureText().empty());
      return 0;
    }
    decoded += read.value;
    if (read.value < chunk.size()) {
      ended = true;
      break;
    }
  }
  // A stream read to its end without a failure decoded to the size its file records.
  if (ended && recorded.ok()) {
    const platform::Result<std::size_t> past = image.readAt(decoded, chunk.data(), 1);
    if (past.ok()) FUZZ_CHECK(decoded == recorded.value && past.value == 0);
  }
  FUZZ_CHECK(image.close().ok());
  return 0;
}
