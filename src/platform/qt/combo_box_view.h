// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The selector: a combo box whose rows, text and style follow the model; picking, typing and
// editing reach the model as its userPick, userKey and userEdit.
#include <QWidget>

#include "platform/qt/watch_list.h"
#include "platform/vcl/stdctrls.h"

namespace qtview {

QWidget* makeComboBox(vcl::TComboBox& model, QWidget* parent, WatchList& watches);

}  // namespace qtview
