// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Module jobclock: the elapsed-time clock of a running job and the shut down on completion.
//
// Owns, privately, the clock's three counters; works on a small struct of references to the
// window's timer and its three clock captions. The shutdown is one call of the power port.
//
// May include: its own folder, platform/vcl and the port headers (power).
#include <cstdint>

#include "platform/power.h"
#include "platform/vcl/vcl.h"

namespace jobclock {

struct ClockFace {
  vcl::TTimer& Timer1;
  vcl::TStaticText& ora;
  vcl::TStaticText& minuti;
  vcl::TStaticText& sekonda;
};

class JobClock {
 public:
  explicit JobClock(const ClockFace& face) : face_(face) {}

  // One tick of Timer1: a second more, carried into minutes and hours; only the captions whose
  // counter changed are written.
  void tick();
  // The timer stopped first, then every caption and counter back to zero.
  void reset();
  // As reset, for a window that has closed: its captions are left alone.
  void resetUnseen();

  [[nodiscard]] const std::int32_t& seconds() const { return elapsedseconds_; }
  [[nodiscard]] const std::int32_t& minutes() const { return elapsedminutes_; }
  [[nodiscard]] const std::int32_t& hours() const { return elapsedhours_; }

 private:
  ClockFace face_;
  std::int32_t elapsedseconds_ = 0;
  std::int32_t elapsedminutes_ = 0;
  std::int32_t elapsedhours_ = 0;
};

// The platform gets the right to and orders a forced power-off.
void shutdownmachine(platform::Power& power);

}  // namespace jobclock
