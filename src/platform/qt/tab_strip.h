// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The tab strip: tabs over a framed page area, with no pages of its own (the form shows and
// hides a page's controls). Controls whose parent is the strip are children of this widget.
#include <QTabBar>
#include <QWidget>

#include "platform/qt/watch_list.h"
#include "platform/vcl/comctrls.h"

namespace qtview {

class TabStrip : public QWidget {
 public:
  explicit TabStrip(QWidget* parent);
  [[nodiscard]] QTabBar* bar() const { return bar_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QTabBar* bar_;
};

QWidget* makeTabStrip(vcl::TTabControl& model, QWidget* parent, WatchList& watches);

}  // namespace qtview
