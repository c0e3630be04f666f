// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/progress_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "cli/fake_console.h"

namespace {

using cli::ProgressLine;

// Pins the wording of the progress text and how ProgressLine writes it to the console's error
// stream in its three modes. The line is given its total when made, then takes updates of bytes
// done and seconds elapsed, and is closed by finish. Because the caller passes the time in, ten
// seconds of progress run without waiting. The tests count characters in the captured text: a
// newline ends a line, a carriage return starts a redraw.
TEST(ProgressLineTest, TextHoldsPercentBytesRateTimeLeftAndElapsed) {
  // 1 GiB of 4 GiB in 10 s: 102.4 MiB/s, 30 s left.
  EXPECT_EQ(cli::progressText(std::uint64_t{1} << 30, std::uint64_t{4} << 30, 10.0),
            " 25%  1.00 GiB of 4.00 GiB  102.40 MiB/s  0:00:30 left  0:00:10 elapsed");
  // With no time elapsed there is no rate to work out, so rate and time left show dashes.
  EXPECT_EQ(cli::progressText(0, 512, 0.0), "  0%  0 B of 512 B  -- B/s  -:--:-- left  0:00:00 elapsed");
  // 100% only when everything is through.
  EXPECT_EQ(cli::progressText(999, 1000, 1.0).substr(0, 4), " 99%");
  // 3725 s is 3600 + 2 * 60 + 5, hence 1:02:05 below.
  EXPECT_EQ(cli::progressText(1000, 1000, 3725.0).substr(0, 4), "100%");
  EXPECT_NE(cli::progressText(1000, 1000, 3725.0).find("1:02:05 elapsed"), std::string::npos);
  // A burn has no total: only its elapsed time.
  EXPECT_EQ(cli::progressText(0, 0, 61.0), "0:01:01 elapsed");
}

TEST(ProgressLineTest, PlainOutputIsOneLinePerTenthAndQuietIsNothing) {
  testsupport::FakeConsole console;
  ProgressLine plain(console, ProgressLine::Mode::Plain, 1000);
  // Steps of 7 step over most tenths, such as 98 to 105 for the first, and stop at 994, so 100%
  // comes only from the next update.
  for (std::uint64_t done = 0; done <= 1000; done += 7) plain.update(done, 1.0);
  plain.update(1000, 1.0);
  plain.finish();
  EXPECT_EQ(std::count(console.error.begin(), console.error.end(), '\n'), 10) << console.error;
  EXPECT_EQ(console.error.find('\r'), std::string::npos);
  EXPECT_NE(console.error.find("100%"), std::string::npos);

  testsupport::FakeConsole quietConsole;
  ProgressLine quiet(quietConsole, ProgressLine::Mode::Quiet, 1000);
  quiet.update(500, 1.0);
  quiet.update(1000, 2.0);
  quiet.finish();
  EXPECT_TRUE(quietConsole.error.empty());
}

TEST(ProgressLineTest, ARedrawnLineIsDrawnAFewTimesASecondAndEndsOnTheLastFigure) {
  testsupport::FakeConsole console;
  ProgressLine line(console, ProgressLine::Mode::Redrawn, 10000);
  // Ten seconds of updates every 10 ms.
  for (int step = 0; step <= 1000; ++step) line.update(static_cast<std::uint64_t>(step) * 10, step / 100.0);
  const auto draws = std::count(console.error.begin(), console.error.end(), '\r');
  // Out of 1001 updates over ten seconds, 3 to 4.5 draws a second are accepted, which leaves the
  // exact interval open.
  EXPECT_GE(draws, 30);
  EXPECT_LE(draws, 45);
  // Comes 1 ms after the previous update, far closer than the pace of drawing, yet the last
  // drawing must still read 100%.
  line.update(10000, 10.001);
  line.finish();
  // One line, closed once, whose last drawing is the end.
  EXPECT_EQ(std::count(console.error.begin(), console.error.end(), '\n'), 1);
  const std::string last = console.error.substr(console.error.rfind('\r') + 1);
  EXPECT_EQ(last.substr(0, 4), "100%");
}

}  // namespace
