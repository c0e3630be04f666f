// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/links.h"

#include <string>

namespace ui {

// Turns the kLinks table into menu items named from link1 upwards, in table order.
void buildLinkMenu(vcl::TComponent* owner, vcl::TMenuItem& parent, std::vector<std::unique_ptr<vcl::TMenuItem>>& items,
                   platform::Shell& shell) {
  for (std::size_t i = 0; i < kLinks.size(); ++i) {
    auto item = std::make_unique<vcl::TMenuItem>(owner, "link" + std::to_string(i + 1));
    item->Caption = kLinks[i].caption;
    const std::string address = kLinks[i].address;
    // The address is copied into the handler, but the shell is referenced and must outlive the
    // items.
    item->OnClick = [&shell, address](vcl::TObject*) { shell.openLink(address); };
    parent.Add(*item);
    // Moving the pointer leaves the item where parent knows it.
    items.push_back(std::move(item));
  }
}

}  // namespace ui
