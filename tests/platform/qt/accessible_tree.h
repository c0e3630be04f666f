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
  QWidget* widget = nullptr;  // null for parts of a widget (a tab, a menu entry)
};

// The shown nodes under window, depth first, in the order a screen reader walks them.
std::vector<AccessibleNode> accessibleTree(QWidget* window);
// One line per node: indentation, role, the name in quotes, the value after '='.
QString dumpAccessibleTree(const std::vector<AccessibleNode>& nodes);

}  // namespace testsupport
