// SPDX-License-Identifier: GPL-3.0-or-later
// The elapsed-time clock of a running job: one tick a second, shown as hours, minutes, seconds.
#include <string>

#include "ui/faqja1.h"

namespace faqja1 {

namespace {

// "%i" of the counter, with a "0" in front when that is one character long. Hours have no upper
// limit, so they may show three digits or more.
std::string twoDigits(std::int32_t value) {
  const std::string text = std::to_string(value);
  return text.size() == 1 ? "0" + text : text;
}

}  // namespace

void TForm1::Timer1Timer(vcl::TObject*) {
  ++elapsedseconds;
  if (elapsedseconds == 60) {
    elapsedseconds = 0;
    ++elapsedminutes;
    if (elapsedminutes == 60) {
      elapsedminutes = 0;
      ++elapsedhours;
      ora.Caption = twoDigits(elapsedhours);
    }
    minuti.Caption = twoDigits(elapsedminutes);
  }
  sekonda.Caption = twoDigits(elapsedseconds);
}

void TForm1::resetclock() {
  // The timer stops first, so that no tick falls between the steps below.
  Timer1.Enabled = false;
  sekonda.Caption = "00";
  minuti.Caption = "00";
  ora.Caption = "00";
  elapsedseconds = 0;
  elapsedminutes = 0;
  elapsedhours = 0;
}

}  // namespace faqja1
