// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// SHA-256 from the system's cryptography (BCrypt, CNG).
#include <memory>

#include "platform/hashing.h"

namespace win32 {

class BcryptHashing : public platform::Hashing {
 public:
  std::unique_ptr<platform::Sha256> sha256() override;
};

}  // namespace win32
