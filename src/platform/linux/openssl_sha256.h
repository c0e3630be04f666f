// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// SHA-256 from OpenSSL's libcrypto.
#include <memory>

#include "platform/hashing.h"

namespace linuxplatform {

class OpenSslHashing : public platform::Hashing {
 public:
  std::unique_ptr<platform::Sha256> sha256() override;
};

}  // namespace linuxplatform
