// SPDX-License-Identifier: GPL-3.0-or-later
// The elapsed-time clock and its reset.
#include <gtest/gtest.h>

#include "support/copy_fixture.h"

namespace {

// Fires the form's Timer1 by hand, one call for each second, and compares the clock's text and
// counters with worked totals, then checks that a reset stops and clears it and that a shutdown is
// asked for once.
class ClockTest : public testsupport::CopyFixture {};

TEST_F(ClockTest, TicksShowHoursMinutesAndSeconds) {
  const struct {
    int ticks;
    const char* shown;
  } cases[] = {{1, "00:00:01"},    {59, "00:00:59"},    {60, "00:01:00"},    {61, "00:01:01"},     {3599, "00:59:59"},
               {3600, "01:00:00"}, {36000, "10:00:00"}, {86400, "24:00:00"}, {360000, "100:00:00"}};
  form->Timer1.Enabled = true;
  int done = 0;
  for (const auto& c : cases) {
    // The count in done carries over between cases, so ticks are running totals and must ascend:
    // from 59 to 60 fires once.
    for (; done < c.ticks; ++done) form->Timer1.fire();
    EXPECT_EQ(clock(), c.shown) << c.ticks;
  }
  EXPECT_EQ(form->elapsedhours, 100);
}

TEST_F(ClockTest, ResetStopsTheTimerAndShowsZero) {
  form->Timer1.Enabled = true;
  // 3725 = 3600 + 2 * 60 + 5, so all three counters are non-zero before the reset.
  for (int i = 0; i < 3725; ++i) form->Timer1.fire();
  EXPECT_EQ(clock(), "01:02:05");
  form->resetclock();
  EXPECT_FALSE(form->Timer1.Enabled.get());
  EXPECT_EQ(clock(), "00:00:00");
  EXPECT_EQ(form->elapsedseconds + form->elapsedminutes + form->elapsedhours, 0);
  // A stopped clock does not move; the next start counts from zero.
  form->Timer1.fire();
  EXPECT_EQ(clock(), "00:00:00");
  form->Timer1.Enabled = true;
  form->Timer1.fire();
  EXPECT_EQ(clock(), "00:00:01");
}

TEST_F(ClockTest, ShutdownAsksThePowerOnce) {
  form->shutdownmachine();
  EXPECT_EQ(shutdowns.size(), 1u);
}

}  // namespace
