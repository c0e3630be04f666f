// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/accessible_tree.h"

#include <QAccessible>
#include <QMetaEnum>

namespace testsupport {

namespace {

QString roleName(QAccessible::Role role) {
  const QMetaEnum roles = QMetaEnum::fromType<QAccessible::Role>();
  const char* key = roles.valueToKey(role);
  return key != nullptr ? QString::fromLatin1(key) : QString::number(role);
}

void walk(QAccessibleInterface* node, int depth, std::vector<AccessibleNode>& nodes) {
  if (node == nullptr || !node->isValid() || node->state().invisible) return;
  QWidget* widget =
      node->object() != nullptr && node->object()->isWidgetType() ? static_cast<QWidget*>(node->object()) : nullptr;
  nodes.push_back(
      {depth, roleName(node->role()), node->text(QAccessible::Name), node->text(QAccessible::Value), widget});
  for (int i = 0; i < node->childCount(); ++i) walk(node->child(i), depth + 1, nodes);
}

}  // namespace

std::vector<AccessibleNode> accessibleTree(QWidget* window) {
  std::vector<AccessibleNode> nodes;
  walk(QAccessible::queryAccessibleInterface(window), 0, nodes);
  return nodes;
}

QString dumpAccessibleTree(const std::vector<AccessibleNode>& nodes) {
  QString text;
  for (const AccessibleNode& node : nodes) {
    text +=
        QString(node.depth * 2, QLatin1Char(' ')) + node.role + QStringLiteral(" \"") + node.name + QLatin1Char('"');
    if (!node.value.isEmpty()) text += QStringLiteral(" = ") + node.value;
    text += QLatin1Char('\n');
  }
  return text;
}

}  // namespace testsupport
