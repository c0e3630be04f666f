// SPDX-License-Identifier: GPL-3.0-or-later
// The elapsed-time clock of a running job: one tick a second, counted as hours, minutes, seconds.
#include "jobclock/job_clock.h"

namespace jobclock {

std::string twoDigits(std::int32_t value) {
  const std::string text = std::to_string(value);
  return text.size() == 1 ? "0" + text : text;
}

void JobClock::tick() {
  ++elapsedseconds_;
  if (elapsedseconds_ == 60) {
    elapsedseconds_ = 0;
    ++elapsedminutes_;
    if (elapsedminutes_ == 60) {
      elapsedminutes_ = 0;
      ++elapsedhours_;
    }
  }
}

void JobClock::reset() {
  elapsedseconds_ = 0;
  elapsedminutes_ = 0;
  elapsedhours_ = 0;
}

}  // namespace jobclock
