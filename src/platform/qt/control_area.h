// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The form's client area, which holds the controls that have no parent in the model. A screen
// reader sees its children except those marked as read with the caption before them, so a text
// made of several captions (the clock) is read once, by its first caption.
#include <QWidget>

namespace qtview {

class ControlArea : public QWidget {
 public:
  explicit ControlArea(QWidget* parent);
};

// Marks a child of a ControlArea as read with the caption before it, or as read on its own.
void setReadWithPrevious(QWidget* widget, bool readWithPrevious);

}  // namespace qtview
