// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The stay-awake port on Linux: a systemd-logind inhibitor lock that blocks sleep and idle for
// as long as its file descriptor is open. It closes with the process, so a crash releases it too.
#include <string>

#include "platform/stay_awake.h"

namespace linuxplatform {

class LogindStayAwake : public platform::StayAwake {
 public:
  // busAddress: the bus logind is on (tests give their own).
  explicit LogindStayAwake(std::string busAddress);
  LogindStayAwake();

  // A machine without logind (or without a system bus) gives an empty hold.
  std::unique_ptr<Hold> hold(const std::string& why) override;

 private:
  std::string busAddress_;
};

}  // namespace linuxplatform
