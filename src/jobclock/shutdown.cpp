// SPDX-License-Identifier: GPL-3.0-or-later
// Shut down on completion: the platform gets the right to and orders a forced power-off.
#include "ui/faqja1.h"

namespace faqja1 {

void TForm1::shutdownmachine() { ports.power.shutdown(); }

}  // namespace faqja1
