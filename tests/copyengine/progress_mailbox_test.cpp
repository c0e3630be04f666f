// SPDX-License-Identifier: GPL-3.0-or-later
// The progress mailbox between the copy worker and the main thread: by time, never losing the
// last figure.
#include "copyengine/progress_mailbox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

namespace {

using copyengine::ProgressMailbox;

TEST(ProgressMailbox, AsksAtMostOncePerIntervalButAlwaysForTheLastFigure) {
  ProgressMailbox box;
  box.reset();
  EXPECT_TRUE(box.deposit(80));    // the first figure of a job is asked for at once
  EXPECT_FALSE(box.deposit(160));  // one delivery at a time
  EXPECT_EQ(box.collect(), 160);   // it brings the latest figure
  EXPECT_FALSE(box.deposit(240));  // taken, but within the interval: deposited only
  EXPECT_FALSE(box.deposit(320));
  EXPECT_TRUE(box.deposit(400, true));   // the job's last figure is not held back
  EXPECT_FALSE(box.deposit(400, true));  // ... unless a delivery on its way brings it
  EXPECT_EQ(box.collect(), 400);
  EXPECT_EQ(box.undelivered(), std::nullopt);
}

TEST(ProgressMailbox, TheEndTakesTheFigureNoDeliveryBrought) {
  ProgressMailbox box;
  box.reset();
  EXPECT_EQ(box.undelivered(), std::nullopt);  // a job that copied nothing has nothing to show
  ASSERT_TRUE(box.deposit(80));
  EXPECT_EQ(box.collect(), 80);
  box.deposit(160);
  box.deposit(240);  // cancelled here, within the interval
  EXPECT_EQ(box.undelivered(), 240);
  EXPECT_EQ(box.undelivered(), std::nullopt);

  // The next job starts afresh: its first figure asks at once, even within the interval.
  box.reset();
  EXPECT_TRUE(box.deposit(80));
}

TEST(ProgressMailbox, AsksAgainOnceTheIntervalHasPassed) {
  ProgressMailbox box;
  box.reset();
  box.setInterval(std::chrono::milliseconds(2));
  ASSERT_TRUE(box.deposit(1));
  box.collect();
  std::this_thread::sleep_for(std::chrono::milliseconds(3));
  EXPECT_TRUE(box.deposit(2));
  box.collect();
  box.setInterval(std::chrono::nanoseconds(0));  // every figure the main thread has taken
  for (int figure = 3; figure < 10; ++figure) {
    EXPECT_TRUE(box.deposit(figure));
    EXPECT_EQ(box.collect(), figure);
  }
}

TEST(ProgressMailbox, AsksOnlyOnceTheFigureHasMovedAStepSinceTheLastRequest) {
  // The step is 16 MiB, or a 64th of a smaller job, and never less than one unit.
  struct Case {
    std::int64_t total, unitBytes;
    std::int32_t step;
  };
  for (const Case c : {Case{std::int64_t{1} << 21, 512, 32768},  // 1 GiB in 512-byte sectors: 16 MiB
                       Case{std::int64_t{1} << 40, 4096, 4096},  // 4 PiB in 4096-byte sectors: 16 MiB
                       Case{6400, 512, 100},                     // 3.2 MiB: a 64th
                       Case{10, 2048, 1}}) {
    ProgressMailbox box;
    box.reset(c.total, c.unitBytes);
    box.setInterval(std::chrono::nanoseconds(1));
    EXPECT_FALSE(box.deposit(c.step - 1)) << c.total;  // time has passed, but not a step yet
    ASSERT_TRUE(box.deposit(c.step)) << c.total;
    EXPECT_EQ(box.collect(), c.step);
    EXPECT_FALSE(box.deposit(2 * c.step - 1)) << c.total;  // measured from the last request
    EXPECT_TRUE(box.deposit(2 * c.step)) << c.total;
    EXPECT_EQ(box.collect(), 2 * c.step);
    EXPECT_TRUE(box.deposit(2 * c.step + 1, true)) << c.total;  // the last figure, however near
  }
}

}  // namespace
