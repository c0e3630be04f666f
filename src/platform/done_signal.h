// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Port: telling a user who looks at another window that a job has ended (a desktop notification,
// a flashing taskbar button).
#include <string>

namespace platform {

class DoneSignal {
 public:
  struct Notice {
    std::string summary;  // which job ended
    std::string body;     // how it ended
    bool succeeded = false;
  };

  virtual ~DoneSignal() = default;
  // Main thread. Returns at once; where the desktop offers no way to signal, nothing happens.
  virtual void jobEnded(const Notice& notice) = 0;
};

}  // namespace platform
