// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/bcrypt_sha256.h"

#include "platform/win32/windows_api.h"
// bcrypt.h builds on windows.h.
#include <bcrypt.h>

#include <limits>
#include <utility>

namespace win32 {

namespace {

bool succeeded(NTSTATUS status) { return status >= 0; }

// The algorithm provider and a hash object made from it, released in the reverse order.
class BcryptSha256 : public platform::Sha256 {
 public:
  BcryptSha256(BCRYPT_ALG_HANDLE algorithm, BCRYPT_HASH_HANDLE hash) : algorithm_(algorithm), hash_(hash) {}
  ~BcryptSha256() override {
    if (hash_ != nullptr) BCryptDestroyHash(hash_);
    if (algorithm_ != nullptr) BCryptCloseAlgorithmProvider(algorithm_, 0);
  }
  BcryptSha256(const BcryptSha256&) = delete;
  BcryptSha256& operator=(const BcryptSha256&) = delete;

  void update(const void* data, std::size_t bytes) override {
    // BCryptHashData takes a 32-bit length: larger buffers go in pieces.
    const auto* at = static_cast<const UCHAR*>(const_cast<void*>(data));
    while (!failed_ && bytes > 0) {
      const ULONG piece =
          bytes > std::numeric_limits<ULONG>::max() ? std::numeric_limits<ULONG>::max() : static_cast<ULONG>(bytes);
      if (!succeeded(BCryptHashData(hash_, const_cast<UCHAR*>(at), piece, 0))) failed_ = true;
      at += piece;
      bytes -= piece;
    }
  }

  std::optional<platform::Sha256Digest> finish() override {
    platform::Sha256Digest digest{};
    const bool ok = !failed_ && succeeded(BCryptFinishHash(hash_, digest.data(), static_cast<ULONG>(digest.size()), 0));
    failed_ = true;  // spent
    if (!ok) return std::nullopt;
    return digest;
  }

 private:
  BCRYPT_ALG_HANDLE algorithm_;
  BCRYPT_HASH_HANDLE hash_;
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<platform::Sha256> BcryptHashing::sha256() {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (!succeeded(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) return nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  // The hash object's memory is left to the provider (Windows 7 and later).
  if (!succeeded(BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0))) {
    BCryptCloseAlgorithmProvider(algorithm, 0);
    return nullptr;
  }
  return std::make_unique<BcryptSha256>(algorithm, hash);
}

}  // namespace win32
