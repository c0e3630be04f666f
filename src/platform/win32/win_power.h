// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The forced shutdown, with the process's shutdown privilege enabled first.
#include "platform/power.h"

namespace win32 {

class WinPower final : public platform::Power {
 public:
  void shutdown() override;
};

}  // namespace win32
