// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one box a program shows when its window cannot start at all (what it needs is missing):
// before there is a window, so it goes straight to the dialogs port.
#include <string>

#include "platform/dialogs.h"

namespace ui {

void showStartRefusal(platform::DialogService& dialogs, const std::string& message);

}  // namespace ui
