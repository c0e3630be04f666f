// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Port: SHA-256 from the platform's own library.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform {

using Sha256Digest = std::array<std::uint8_t, 32>;

// One running digest. Not shared between threads.
class Sha256 {
 public:
  virtual ~Sha256() = default;
  virtual void update(const void* data, std::size_t bytes) = 0;
  // The digest of everything given since the start, or nullopt when the library failed on the way;
  // the hasher is spent afterwards.
  virtual std::optional<Sha256Digest> finish() = 0;
};

class Hashing {
 public:
  virtual ~Hashing() = default;
  // A new digest; null when the platform's library cannot make one.
  virtual std::unique_ptr<Sha256> sha256() = 0;
};

// Lower-case hexadecimal, as sha256sum prints a digest.
inline std::string hexDigest(const Sha256Digest& digest) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(digest.size() * 2);
  for (const std::uint8_t byte : digest) {
    text.push_back(kHex[byte >> 4]);
    text.push_back(kHex[byte & 0x0f]);
  }
  return text;
}

}  // namespace platform
