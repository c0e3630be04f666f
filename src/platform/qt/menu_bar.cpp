#include "platform/qt/menu_bar.h"

#include <QAction>
#include <QMenu>

#include "platform/qt/control_widgets.h"

namespace qtview {

namespace {

QAction* makeAction(QWidget* owner, vcl::TMenuItem& item, WatchList& watches) {
  auto* action = new QAction(qs(item.Caption), owner);
  watches.watch(item.Caption, [action, &item]() { action->setText(qs(item.Caption)); });
  QObject::connect(action, &QAction::triggered, action, [&item]() { item.Click(); });
  return action;
}

void fillMenu(QMenu* menu, vcl::TMenuItem& item, WatchList& watches);

void addItem(QWidget* container, vcl::TMenuItem& item, WatchList& watches) {
  if (item.Items.empty()) {
    container->addAction(makeAction(container, item, watches));
    return;
  }
  auto* menu = new QMenu(qs(item.Caption), container);
  watches.watch(item.Caption, [menu, &item]() { menu->setTitle(qs(item.Caption)); });
  fillMenu(menu, item, watches);
  container->addAction(menu->menuAction());
}

void fillMenu(QMenu* menu, vcl::TMenuItem& item, WatchList& watches) {
  for (vcl::TMenuItem* entry : item.Items) addItem(menu, *entry, watches);
}

}  // namespace

void fillMenuBar(QMenuBar* bar, vcl::TMainMenu& menu, WatchList& watches) {
  for (vcl::TMenuItem* item : menu.Items) addItem(bar, *item, watches);
}

}  // namespace qtview
