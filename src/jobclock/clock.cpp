// SPDX-License-Identifier: GPL-3.0-or-later
// The elapsed-time clock of a running job: one tick a second, shown as hours, minutes, seconds.
#include <string>

#include "jobclock/job_clock.h"

namespace jobclock {

namespace {

// "%i" of the counter, with a "0" in front when that is one character long. Hours have no upper
// limit, so they may show three digits or more.
std::string twoDigits(std::int32_t value) {
  const std::string text = std::to_string(value);
  return text.size() == 1 ? "0" + text : text;
}

}  // namespace

void JobClock::tick() {
  ++elapsedseconds_;
  if (elapsedseconds_ == 60) {
    elapsedseconds_ = 0;
    ++elapsedminutes_;
    if (elapsedminutes_ == 60) {
      elapsedminutes_ = 0;
      ++elapsedhours_;
      face_.ora.Caption = twoDigits(elapsedhours_);
    }
    face_.minuti.Caption = twoDigits(elapsedminutes_);
  }
  face_.sekonda.Caption = twoDigits(elapsedseconds_);
}

void JobClock::reset() {
  // The timer stops first, so that no tick falls between the steps below.
  face_.Timer1.Enabled = false;
  face_.sekonda.Caption = "00";
  face_.minuti.Caption = "00";
  face_.ora.Caption = "00";
  elapsedseconds_ = 0;
  elapsedminutes_ = 0;
  elapsedhours_ = 0;
}

void JobClock::resetUnseen() {
  face_.Timer1.Enabled = false;
  elapsedseconds_ = 0;
  elapsedminutes_ = 0;
  elapsedhours_ = 0;
}

}  // namespace jobclock
