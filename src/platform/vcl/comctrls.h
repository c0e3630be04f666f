// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The tab strip and the progress bar.
#include <string>
#include <vector>

#include "platform/vcl/classes.h"

namespace vcl {

// Tabs without pages of their own: the program shows and hides the controls of a page.
class TTabControl : public TControl {
 public:
  using TControl::TControl;
  void accept(ComponentVisitor& visitor) override { visitor.visit(*this); }
  std::vector<std::string> Tabs;
  Property<int> TabIndex{0};
  TNotifyEvent OnChange;
  // The user selects a tab: the index changes, then OnChange (only for another, enabled tab).
  void userSelect(int index);
};

enum class TProgressBarStyle { pbstNormal, pbstMarquee };

class TProgressBar : public TControl {
 public:
  using TControl::TControl;
  void accept(ComponentVisitor& visitor) override { visitor.visit(*this); }
  Property<int> Min{0};
  Property<int> Max{100};
  Property<int> Position{0};
  Property<TProgressBarStyle> Style{TProgressBarStyle::pbstNormal};
};

}  // namespace vcl
