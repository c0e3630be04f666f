// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window as a screen reader sees it: Qt's accessible tree, the AT-SPI side of the view.
#include <QString>
#include <QWidget>
#include <vector>

namespace testsupport {

struct AccessibleNode {
  int depth = 0;
  QString role;
  QString name;
  QString value;
  QString labelledBy;         // the name of the node that labels this one, as a combo box's frame
  bool selected = false;      // a selected row of a list
  QWidget* widget = nullptr;  // null for parts of a widget (a tab, a menu entry, a list's row)
};

// The shown nodes under window, depth first, in the order a screen reader walks them. A combo
// box's list and rows are listed also while the list is closed, as AT-SPI carries them.
std::vector<AccessibleNode> accessibleTree(QWidget* window);
// The combo box's rows under the node at index in nodes, in order, and the selected ones among them.
std::vector<QString> rowsOf(const std::vector<AccessibleNode>& nodes, std::size_t index);
std::vector<QString> selectedRowsOf(const std::vector<AccessibleNode>& nodes, std::size_t index);
// One line per node: indentation, role, the name in quotes, the value after '=', the label after
// "labelled by", and "selected" for a selected row.
QString dumpAccessibleTree(const std::vector<AccessibleNode>& nodes);

}  // namespace testsupport
