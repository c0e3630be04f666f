// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/accessible_tree.h"

#include <QAccessible>
#include <QMetaEnum>

namespace testsupport {

namespace {

// Flattens a window's accessible tree into a vector and reads list rows back out of it. The walk
// puts a parent before its children and stores each depth, so a node's subtree is the run of
// deeper entries right after it. The row functions depend on that order and take an index into the
// same vector.
QString roleName(QAccessible::Role role) {
  const QMetaEnum roles = QMetaEnum::fromType<QAccessible::Role>();
  const char* key = roles.valueToKey(role);
  // A role value without an enumerator has no key and is shown as its number.
  return key != nullptr ? QString::fromLatin1(key) : QString::number(role);
}

// Uses the first label only, and gives an empty string when there is none.
QString labelOf(QAccessibleInterface* node) {
  const auto labels = node->relations(QAccessible::Label);
  return labels.isEmpty() || labels.front().first == nullptr ? QString()
                                                             : labels.front().first->text(QAccessible::Name);
}

void walk(QAccessibleInterface* node, int depth, bool inComboBox, std::vector<AccessibleNode>& nodes) {
  // An invisible node is dropped with its whole subtree, except below a combo box, whose closed
  // list still has rows to report.
  if (node == nullptr || !node->isValid() || (node->state().invisible && !inComboBox)) return;
  QWidget* widget =
      node->object() != nullptr && node->object()->isWidgetType() ? static_cast<QWidget*>(node->object()) : nullptr;
  nodes.push_back({depth, roleName(node->role()), node->text(QAccessible::Name), node->text(QAccessible::Value),
                   labelOf(node), node->state().selected != 0, widget});
  // Set after the node's own check, so an invisible combo box is itself still dropped.
  const bool comboBox = inComboBox || node->role() == QAccessible::ComboBox;
  for (int i = 0; i < node->childCount(); ++i) walk(node->child(i), depth + 1, comboBox, nodes);
}

std::vector<QString> rowsUnder(const std::vector<AccessibleNode>& nodes, std::size_t index, bool onlySelected) {
  std::vector<QString> rows;
  // With depths 2, 3, 4, 3, 2 and index 0, entries 1 to 3 are searched and the last ends the loop.
  // An index equal to the size finds nothing.
  for (std::size_t i = index + 1; i < nodes.size() && nodes[i].depth > nodes[index].depth; ++i) {
    if (nodes[i].role == QLatin1String("ListItem") && (!onlySelected || nodes[i].selected)) {
      rows.push_back(nodes[i].name);
    }
  }
  return rows;
}

}  // namespace

std::vector<AccessibleNode> accessibleTree(QWidget* window) {
  std::vector<AccessibleNode> nodes;
  walk(QAccessible::queryAccessibleInterface(window), 0, false, nodes);
  return nodes;
}

std::vector<QString> rowsOf(const std::vector<AccessibleNode>& nodes, std::size_t index) {
  return rowsUnder(nodes, index, false);
}

std::vector<QString> selectedRowsOf(const std::vector<AccessibleNode>& nodes, std::size_t index) {
  return rowsUnder(nodes, index, true);
}

QString dumpAccessibleTree(const std::vector<AccessibleNode>& nodes) {
  QString text;
  for (const AccessibleNode& node : nodes) {
    text +=
        QString(node.depth * 2, QLatin1Char(' ')) + node.role + QStringLiteral(" \"") + node.name + QLatin1Char('"');
    if (!node.value.isEmpty()) text += QStringLiteral(" = ") + node.value;
    if (!node.labelledBy.isEmpty()) text += QStringLiteral(", labelled by \"") + node.labelledBy + QLatin1Char('"');
    if (node.selected) text += QStringLiteral(", selected");
    text += QLatin1Char('\n');
  }
  return text;
}

}  // namespace testsupport
