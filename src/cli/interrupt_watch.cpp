// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/interrupt_watch.h"

#include <chrono>

namespace cli {

namespace {

// How soon a Ctrl+C reaches a copy that waits: the console's flag is set from a signal handler,
// which can do nothing more, so it is looked at this often.
constexpr std::chrono::milliseconds kLookEvery{50};

}  // namespace

InterruptWatch::InterruptWatch(const platform::Console& console, copyengine::CopySession& copy)
    : thread_([this, &console, &copy]() {
        while (!over_.waitFor(kLookEvery)) {
          if (console.interrupted()) {
            copy.cancel();
            return;
          }
        }
      }) {}

InterruptWatch::~InterruptWatch() {
  over_.request();
  thread_.join();
}

}  // namespace cli
