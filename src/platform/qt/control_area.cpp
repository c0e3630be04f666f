// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/control_area.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFocusFrame>
#include <QList>
#include <QMenu>
#include <QVariant>

namespace qtview {

namespace {

// Gives screen readers a filtered view of a ControlArea's children. The first ControlArea built
// registers a factory with QAccessible, which then makes a ControlAreaAccessible for such a
// widget. The filter rests on a dynamic property that setReadWithPrevious writes and readChildren
// reads. Count, child and index are each worked out from a fresh list, so a changed mark counts at
// the next query.
constexpr const char* kReadWithPrevious = "sektoroReadWithPrevious";

// Qt's own list of a widget's accessible children, less the ones marked as read with another.
class ControlAreaAccessible final : public QAccessibleWidget {
 public:
  explicit ControlAreaAccessible(QWidget* area) : QAccessibleWidget(area, QAccessible::Client) {}

  [[nodiscard]] int childCount() const override { return static_cast<int>(readChildren().size()); }
  [[nodiscard]] QAccessibleInterface* child(int index) const override {
    const QList<QWidget*> children = readChildren();
    return index >= 0 && index < children.size() ? QAccessible::queryAccessibleInterface(children.at(index)) : nullptr;
  }
  [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override {
    if (child == nullptr || !child->object()->isWidgetType()) return -1;
    // A child widget that the filter leaves out is not in the list, so it gets -1 too.
    return static_cast<int>(readChildren().indexOf(static_cast<QWidget*>(child->object())));
  }

 private:
  [[nodiscard]] QList<QWidget*> readChildren() const {
    QList<QWidget*> children;
    for (QObject* object : widget()->children()) {
      auto* child = qobject_cast<QWidget*>(object);
      if (child == nullptr || child->isWindow() || qobject_cast<QFocusFrame*>(child) != nullptr ||
          qobject_cast<QMenu*>(child) != nullptr || child->property(kReadWithPrevious).toBool()) {
        continue;
      }
      children.append(child);
    }
    return children;
  }
};

QAccessibleInterface* controlAreaAccessible(const QString&, QObject* object) {
  // Qt offers other objects to this factory as well; null leaves them to the next one.
  auto* area = dynamic_cast<ControlArea*>(object);
  return area != nullptr ? new ControlAreaAccessible(area) : nullptr;
}

}  // namespace

ControlArea::ControlArea(QWidget* parent) : QWidget(parent) {
  // A function-local static runs its initialiser once, so later areas do not install the factory
  // again.
  static const bool factory = []() {
    QAccessible::installFactory(&controlAreaAccessible);
    return true;
  }();
  (void)factory;
}

void setReadWithPrevious(QWidget* widget, bool readWithPrevious) {
  // An unset property reads as false, so passing false for a widget that was never marked changes
  // nothing.
  if (widget->property(kReadWithPrevious).toBool() != readWithPrevious) {
    widget->setProperty(kReadWithPrevious, readWithPrevious);
  }
}

}  // namespace qtview
