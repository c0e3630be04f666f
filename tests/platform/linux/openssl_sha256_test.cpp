// SPDX-License-Identifier: GPL-3.0-or-later
// SHA-256 from libcrypto against the standard test vectors (FIPS 180-2 and the NIST examples).
#include "platform/linux/openssl_sha256.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/sha256_vectors.h"

namespace {

TEST(OpenSslSha256, GivesTheStandardDigests) {
  linuxplatform::OpenSslHashing hashing;
  for (const testsupport::Sha256Vector& v : testsupport::kSha256Vectors) {
    SCOPED_TRACE(v.name);
    EXPECT_EQ(testsupport::digestOf(hashing, v), v.digest);
  }
}

}  // namespace
