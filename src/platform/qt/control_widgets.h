// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One widget per control of the model, kept in step with it through the model's watchers.
#include <QWidget>
#include <functional>
#include <string>

#include "platform/qt/watch_list.h"
#include "platform/vcl/classes.h"

namespace qtview {

// Builds the widget that shows control, by its kind, as a child of parent, placed in parent's
// coordinates; null for a kind the view does not show. The user's actions on it reach the model
// as the model's own events.
QWidget* makeControlWidget(vcl::TControl& control, QWidget* parent, WatchList& watches);

// Keeps widget at the control's place and size, shown with it. width, when given, overrides the
// control's own width (a caption that sizes itself to its text). within, when given, is the
// control whose widget holds this one instead of the model's parent: the place is kept relative to
// it. Returns the placing, for other changes that move or size the widget.
std::function<void()> bindPlacement(vcl::TControl& control, QWidget* widget, WatchList& watches,
                                    const std::function<int()>& width = nullptr, vcl::TControl* within = nullptr);
// Keeps widget enabled with the control.
void bindEnabled(vcl::TControl& control, QWidget* widget, WatchList& watches);

inline QString qs(const std::string& text) { return QString::fromStdString(text); }

}  // namespace qtview
