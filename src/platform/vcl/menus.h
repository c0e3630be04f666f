// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main menu and its items.
#include <string>
#include <vector>

#include "platform/vcl/classes.h"

namespace vcl {

class TMenuItem : public TComponent {
 public:
  using TComponent::TComponent;
  Property<std::string> Caption;
  TNotifyEvent OnClick;
  std::vector<TMenuItem*> Items;  // the submenu, in order; the items are members of the form
  void Add(TMenuItem& item) { Items.push_back(&item); }
  void Click();
};

class TMainMenu : public TComponent {
 public:
  using TComponent::TComponent;
  std::vector<TMenuItem*> Items;  // left to right
  void Add(TMenuItem& item) { Items.push_back(&item); }
};

}  // namespace vcl
