// SPDX-License-Identifier: GPL-3.0-or-later
// Work posted or sent from other threads runs on the main thread, in order, through the Windows
// message loop.
#include <gtest/gtest.h>

#include <thread>

#include "view_fixture.h"

namespace wintest {
namespace {

class MainThreadQueue : public ViewFixture {};

TEST_F(MainThreadQueue, PostsFromWorkerRunOnMainThreadInOrder) {
  constexpr int kPosts = 20000;  // more than a thread's message queue holds
  const std::thread::id mainThread = std::this_thread::get_id();
  std::vector<int> order;
  int offThread = 0;
  std::thread worker([&]() {
    for (int i = 0; i < kPosts; ++i) {
      // The index is copied because the worker's loop moves on, and may have ended, before the
      // main thread runs the work.
      application.post([&, i]() {
        order.push_back(i);
        if (std::this_thread::get_id() != mainThread) ++offThread;
        // Posts run in order, so the last one ends the loop only after the other 19999 have run.
        if (i == kPosts - 1) application.Terminate();
      });
    }
  });
  runLoop();
  // Joined before the ASSERT below, which can return early: destroying a thread still joinable
  // ends the process.
  worker.join();
  ASSERT_EQ(order.size(), static_cast<std::size_t>(kPosts));
  for (int i = 0; i < kPosts; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
  EXPECT_EQ(offThread, 0);
}

TEST_F(MainThreadQueue, SendFromWorkerWaitsForMainThread) {
  const std::thread::id mainThread = std::this_thread::get_id();
  bool ranOnMain = false;
  bool seenAfterSend = false;
  std::thread worker([&]() {
    application.send([&]() { ranOnMain = std::this_thread::get_id() == mainThread; });
    // Copied straight after send: had it returned before the work ran, this would still read
    // false.
    seenAfterSend = ranOnMain;
    application.post([&]() { application.Terminate(); });
  });
  runLoop();
  worker.join();
  EXPECT_TRUE(ranOnMain);
  EXPECT_TRUE(seenAfterSend) << "send returns only after the work has run";
}

TEST_F(MainThreadQueue, ErrorEscapingPostedWorkIsShownAndLoopGoesOn) {
  application.post([]() { throw std::runtime_error("'x' is not a valid integer value."); });
  // Queued behind the throwing work, so it runs, and ends the loop, only if the loop outlives the
  // exception.
  application.post([&]() { application.Terminate(); });
  runLoop();
  EXPECT_EQ(dialogs.texts, (std::vector<std::string>{"'x' is not a valid integer value."}));
  EXPECT_TRUE(application.Terminated());
}

}  // namespace
}  // namespace wintest
