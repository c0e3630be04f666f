// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Counts shutdown orders; never shuts anything down.
#include "platform/power.h"

namespace fake {

class FakePower : public platform::Power {
 public:
  int shutdowns = 0;
  void shutdown() override { ++shutdowns; }
};

}  // namespace fake
