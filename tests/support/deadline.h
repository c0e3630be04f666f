// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every wait of a test has a deadline: a job that never ends fails the test instead of hanging it.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "platform/vcl/forms.h"

namespace testsupport {

// Long enough for any job of the tests under the sanitizers on a busy machine.
inline constexpr std::chrono::seconds kWaitLimit{120};

// Serves the main thread until done holds; fails the test and returns false once limit has
// passed without it.
inline bool serveUntil(vcl::TApplication& application, const std::function<bool()>& done,
                       std::chrono::milliseconds limit = kWaitLimit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool late = false;
  application.waitUntil([&]() {
    if (done()) return true;
    late = std::chrono::steady_clock::now() > deadline;
    return late;
  });
  if (late) ADD_FAILURE() << "gave up waiting after " << limit.count() << " ms";
  return !late;
}

}  // namespace testsupport
