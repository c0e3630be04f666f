// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The timer and the picture control.
#include <string>

#include "platform/vcl/classes.h"

namespace vcl {

// A view runs a real timer while Enabled and calls fire() every Interval milliseconds.
class TTimer : public TComponent {
 public:
  using TComponent::TComponent;
  void accept(ComponentVisitor& visitor) override { visitor.visit(*this); }
  Property<bool> Enabled{true};
  Property<int> Interval{1000};
  TNotifyEvent OnTimer;
  void fire();
};

// A PNG picture, named by its resource; each view loads the resource its own way.
class TImage : public TControl {
 public:
  using TControl::TControl;
  void accept(ComponentVisitor& visitor) override { visitor.visit(*this); }
  Property<std::string> Picture;
};

}  // namespace vcl
