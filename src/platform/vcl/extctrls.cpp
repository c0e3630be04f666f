// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/vcl/extctrls.h"

namespace vcl {

void TTimer::fire() {
  if (!Enabled || !OnTimer) return;
  dispatch([this]() { OnTimer(this); });
}

}  // namespace vcl
