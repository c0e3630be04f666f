// SPDX-License-Identifier: GPL-3.0-or-later
// The hash on its own thread gives the digest of exactly what was added, in order, however it was
// cut and however far the adding ran ahead.
#include "copyengine/hash_pipe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/linux/openssl_sha256.h"

namespace {

std::vector<std::uint8_t> data(std::size_t bytes) {
  std::vector<std::uint8_t> out(bytes);
  for (std::size_t i = 0; i < bytes; ++i) out[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
  return out;
}

TEST(HashPipe, DigestIsThatOfEverythingAddedInOrder) {
  linuxplatform::OpenSslHashing hashing;
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  // Nothing, less than a block, a block exactly, and enough to fill every waiting block twice.
  for (const std::size_t bytes : {std::size_t{0}, std::size_t{40960}, kMiB, 20 * kMiB + 7}) {
    SCOPED_TRACE(bytes);
    const std::vector<std::uint8_t> all = data(bytes);
    auto whole = hashing.sha256();
    whole->update(all.data(), all.size());
    copyengine::HashPipe pipe(hashing.sha256());
    for (std::size_t at = 0, piece = 40960; at < bytes; at += piece, piece = piece == 40960 ? 512 : 40960) {
      pipe.add(all.data() + at, std::min(piece, bytes - at));
    }
    EXPECT_EQ(pipe.finish(), whole->finish());
  }
}

}  // namespace
