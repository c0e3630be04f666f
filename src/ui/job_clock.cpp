// SPDX-License-Identifier: GPL-3.0-or-later
// The clock and the shutdown: Timer1 and the three clock captions over jobclock/'s counters.
#include "ui/faqja1.h"

namespace faqja1 {

void TForm1::Timer1Timer(vcl::TObject*) {
  elapsedclock.tick();
  // Only the captions whose counter changed are written: minutes when the seconds carried, hours
  // when the minutes did too.
  if (elapsedseconds == 0) {
    if (elapsedminutes == 0) ora.Caption = jobclock::twoDigits(elapsedhours);
    minuti.Caption = jobclock::twoDigits(elapsedminutes);
  }
  sekonda.Caption = jobclock::twoDigits(elapsedseconds);
}

void TForm1::resetclock() {
  // The timer stops first, so that no tick falls between the steps below.
  Timer1.Enabled = false;
  sekonda.Caption = "00";
  minuti.Caption = "00";
  ora.Caption = "00";
  elapsedclock.reset();
}

void TForm1::resetclockunseen() {
  Timer1.Enabled = false;
  elapsedclock.reset();
}

void TForm1::shutdownmachine() { jobclock::shutdownmachine(ports.power); }

}  // namespace faqja1
