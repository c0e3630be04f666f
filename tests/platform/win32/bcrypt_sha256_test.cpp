// SPDX-License-Identifier: GPL-3.0-or-later
// SHA-256 from BCrypt against the standard test vectors.
#include "platform/win32/bcrypt_sha256.h"

#include <gtest/gtest.h>

#include "support/sha256_vectors.h"

namespace {

// Runs win32::BcryptHashing over the shared vectors, then checks that two hashers from one object
// keep separate state.
TEST(BcryptSha256, GivesTheStandardDigests) {
  win32::BcryptHashing hashing;
  for (const testsupport::Sha256Vector& v : testsupport::kSha256Vectors) {
    SCOPED_TRACE(v.name);
    EXPECT_EQ(testsupport::digestOf(hashing, v), v.digest);
  }
}

TEST(BcryptSha256, HashersAreIndependent) {
  win32::BcryptHashing hashing;
  auto first = hashing.sha256();
  auto second = hashing.sha256();
  ASSERT_TRUE(first && second);
  // Only first has taken input when second finishes, so second must give the digest of an empty
  // message and first that of "abc".
  first->update("abc", 3);
  EXPECT_EQ(platform::hexDigest(*second->finish()), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(platform::hexDigest(*first->finish()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
