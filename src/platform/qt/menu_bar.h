// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main menu: an item with entries is a menu, an item without is an action that acts at once.
#include <QMenuBar>

#include "platform/qt/watch_list.h"
#include "platform/vcl/menus.h"

namespace qtview {

void fillMenuBar(QMenuBar* bar, vcl::TMainMenu& menu, WatchList& watches);

}  // namespace qtview
