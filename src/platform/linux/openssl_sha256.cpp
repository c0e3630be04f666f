// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/openssl_sha256.h"

#include <openssl/evp.h>

#include <utility>

namespace linuxplatform {

namespace {

// Wraps OpenSSL's EVP digest calls as a SHA-256 object for one message. The factory hands out an
// object only with an initialized context, update feeds it and finish ends it. An error in update
// is merely remembered and shows as an empty result from finish.
struct ContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using Context = std::unique_ptr<EVP_MD_CTX, ContextFree>;

class OpenSslSha256 : public platform::Sha256 {
 public:
  explicit OpenSslSha256(Context context) : context_(std::move(context)) {}

  void update(const void* data, std::size_t bytes) override {
    if (!failed_ && EVP_DigestUpdate(context_.get(), data, bytes) != 1) failed_ = true;
  }

  std::optional<platform::Sha256Digest> finish() override {
    platform::Sha256Digest digest{};
    unsigned int length = 0;
    if (failed_ || EVP_DigestFinal_ex(context_.get(), digest.data(), &length) != 1 || length != digest.size()) {
      failed_ = true;
      return std::nullopt;
    }
    // Sharing the flag with errors makes a second finish return nothing and later updates do
    // nothing, as a finalized context takes no more data.
    failed_ = true;  // spent
    return digest;
  }

 private:
  Context context_;
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<platform::Sha256> OpenSslHashing::sha256() {
  Context context(EVP_MD_CTX_new());
  // On failure the Context's deleter frees whatever was allocated.
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) return nullptr;
  return std::make_unique<OpenSslSha256>(std::move(context));
}

}  // namespace linuxplatform
