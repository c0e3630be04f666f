// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/vcl/comctrls.h"

namespace vcl {

// Applies a user's tab choice inside dispatch, so an error from an index watcher or OnChange is
// handled there.
void TTabControl::userSelect(int index) {
  if (!Enabled || index == TabIndex || index < 0 || index >= static_cast<int>(Tabs.size())) return;
  dispatch([this, index]() {
    TabIndex = index;
    if (OnChange) OnChange(this);
  });
}

}  // namespace vcl
