// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Module jobclock: the elapsed-time clock of a running job and the shut down on completion.
//
// Owns, privately, the clock's three counters; the window's timer and captions that show them are
// the window's (ui/job_clock.cpp). The shutdown is one call of the power port.
//
// May include: its own folder and the port headers (power).
#include <cstdint>
#include <string>

#include "platform/power.h"

namespace jobclock {

class JobClock {
 public:
  // One second more, carried into minutes and hours.
  void tick();
  // Every counter back to zero.
  void reset();

  [[nodiscard]] const std::int32_t& seconds() const { return elapsedseconds_; }
  [[nodiscard]] const std::int32_t& minutes() const { return elapsedminutes_; }
  [[nodiscard]] const std::int32_t& hours() const { return elapsedhours_; }

 private:
  std::int32_t elapsedseconds_ = 0;
  std::int32_t elapsedminutes_ = 0;
  std::int32_t elapsedhours_ = 0;
};

// A counter as the clock shows it: "%i", with a "0" in front when that is one character long.
// Hours have no upper limit, so they may show three digits or more.
[[nodiscard]] std::string twoDigits(std::int32_t value);

// The platform gets the right to and orders a forced power-off.
void shutdownmachine(platform::Power& power);

}  // namespace jobclock
