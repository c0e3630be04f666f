// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/vcl/menus.h"

namespace vcl {

void TMenuItem::Click() {
  if (!OnClick) return;
  dispatch([this]() { OnClick(this); });
}

}  // namespace vcl
