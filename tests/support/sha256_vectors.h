// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The standard SHA-256 test vectors, and a digest of one made the way a copy makes it: in pieces
// of uneven length. Header-only, for the Linux and the Windows suites alike.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>

#include "platform/hashing.h"

namespace testsupport {

struct Sha256Vector {
  const char* name;
  std::string message;     // one repetition
  std::size_t repeat = 1;  // how often the message is given
  const char* digest;
};

inline const Sha256Vector kSha256Vectors[] = {
    {"empty", "", 1, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "abc", 1, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"two blocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 1,
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {"one million a", "a", 1000000, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
};

// The digest in sha256sum's hexadecimal, "no hasher" or "failed" when the platform gave none.
inline std::string digestOf(platform::Hashing& hashing, const Sha256Vector& v) {
  std::unique_ptr<platform::Sha256> hash = hashing.sha256();
  if (!hash) return "no hasher";
  std::string all;
  for (std::size_t i = 0; i < v.repeat; ++i) all += v.message;
  // Uneven pieces: a digest must not depend on how its input was cut.
  std::size_t at = 0;
  for (std::size_t piece = 1; at < all.size(); piece = piece * 3 + 1) {
    const std::size_t n = std::min(piece, all.size() - at);
    hash->update(all.data() + at, n);
    at += n;
  }
  const auto digest = hash->finish();
  return digest ? platform::hexDigest(*digest) : "failed";
}

}  // namespace testsupport
