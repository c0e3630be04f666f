// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/menu_bar.h"

#include <QAction>
#include <QMenu>
#include <vector>

#include "platform/qt/control_widgets.h"
#include "platform/vcl/view_binding.h"

namespace qtview {

namespace {

void fillMenu(QWidget* container, const std::vector<vcl::TMenuItem*>& items, WatchList& watches);

// The action of one item: an item with entries opens its menu, one without acts at once.
QAction* makeAction(QWidget* container, vcl::TMenuItem& item, WatchList& watches) {
  if (item.Items.empty()) {
    auto* action = new QAction(container);
    QObject::connect(action, &QAction::triggered, action, [&item]() { item.Click(); });
    return action;
  }
  auto* menu = new QMenu(container);
  fillMenu(menu, item.Items, watches);
  return menu->menuAction();
}

// The items side by side, each caption with its access key among its siblings.
void fillMenu(QWidget* container, const std::vector<vcl::TMenuItem*>& items, WatchList& watches) {
  std::vector<QAction*> actions;
  for (vcl::TMenuItem* item : items) {
    actions.push_back(makeAction(container, *item, watches));
    container->addAction(actions.back());
  }
  auto captions = [items, actions]() {
    std::vector<std::string> plain;
    plain.reserve(items.size());
    for (const vcl::TMenuItem* item : items) plain.push_back(item->Caption);
    const std::vector<std::string> marked = vcl::withAccessKeys(plain);
    for (std::size_t i = 0; i < actions.size(); ++i) actions[i]->setText(qs(marked[i]));
  };
  captions();
  for (vcl::TMenuItem* item : items) watches.watch(item->Caption, captions);
}

}  // namespace

void fillMenuBar(QMenuBar* bar, vcl::TMainMenu& menu, WatchList& watches) { fillMenu(bar, menu.Items, watches); }

}  // namespace qtview
