// SPDX-License-Identifier: GPL-3.0-or-later
// Shut down on completion: the platform gets the right to and orders a forced power-off.
#include "jobclock/job_clock.h"

namespace jobclock {

void shutdownmachine(platform::Power& power) { power.shutdown(); }

}  // namespace jobclock
