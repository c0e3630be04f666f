// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One copy through the real engine, in a process of its own so that its CPU time, context
// switches and peak memory are the engine's alone.
#include <string>

namespace bench {

// kind "save": from is the device, to the image; "save-verify": the same with Verify ticked; kind
// "restore": from is the image, to the device. The main window on the real Linux I/O, headless: the row picked from the
// list, the file given, Start pressed and the application served until the job has ended. Prints one line: "wakes N
// chunks N tail SECONDS" (main-thread wake-ups, writes, and the time from the end of the last write to the end of the
// final flush). Returns 0 when the job completed.
int engineRun(const std::string& kind, const std::string& from, const std::string& to);

}  // namespace bench
