// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Ctrl+C while a copy waits on a device that no longer answers: the session's own check comes
// only between pieces, so a thread of its own watches the console and cancels the copy, whose
// waiting transfer then ends at once.
#include <thread>

#include "copyengine/copy_session.h"
#include "platform/cancel_token.h"
#include "platform/console.h"

namespace cli {

class InterruptWatch {
 public:
  InterruptWatch(const platform::Console& console, copyengine::CopySession& copy);
  // Stops watching: the copy is over.
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

 private:
  platform::CancelToken over_;
  std::thread thread_;
};

}  // namespace cli
