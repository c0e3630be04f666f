// SPDX-License-Identifier: GPL-3.0-or-later
// The clock and the shutdown: each handler of the window forwards to jobclock/.
#include "ui/faqja1.h"

namespace faqja1 {

void TForm1::Timer1Timer(vcl::TObject*) { elapsedclock.tick(); }
void TForm1::resetclock() { elapsedclock.reset(); }
void TForm1::shutdownmachine() { jobclock::shutdownmachine(ports.power); }

}  // namespace faqja1
