// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/tab_strip.h"

#include <QSignalBlocker>
#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>

#include "platform/qt/control_widgets.h"

namespace qtview {

TabStrip::TabStrip(QWidget* parent) : QWidget(parent), bar_(new QTabBar(this)) {
  bar_->setDrawBase(false);
  bar_->setExpanding(false);
  bar_->setElideMode(Qt::ElideNone);
  bar_->setUsesScrollButtons(false);
}

void TabStrip::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  bar_->setGeometry(0, 0, width(), bar_->sizeHint().height());
}

void TabStrip::paintEvent(QPaintEvent*) {
  // The page area's frame, drawn as the style draws a tab widget's pane.
  QStylePainter painter(this);
  QStyleOptionTabWidgetFrame option;
  option.initFrom(this);
  const int overlap = style()->pixelMetric(QStyle::PM_TabBarBaseOverlap, nullptr, this);
  const int top = bar_->sizeHint().height() - overlap;
  option.rect = QRect(0, top, width(), height() - top);
  option.shape = QTabBar::RoundedNorth;
  option.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
  option.tabBarSize = bar_->sizeHint();
  option.tabBarRect = QRect(QPoint(0, 0), bar_->sizeHint());
  option.selectedTabRect = bar_->tabRect(bar_->currentIndex());
  painter.drawPrimitive(QStyle::PE_FrameTabWidget, option);
  // The page area in the window's colour, as the tab strip of the forms' platform shows it.
  const int line = option.lineWidth;
  painter.fillRect(option.rect.adjusted(line, line, -line, -line), palette().color(QPalette::Window));
}

QWidget* makeTabStrip(vcl::TTabControl& model, QWidget* parent, WatchList& watches) {
  auto* strip = new TabStrip(parent);
  QTabBar* bar = strip->bar();
  for (const std::string& tab : model.Tabs) bar->addTab(qs(tab));
  auto selected = [&model, strip, bar]() {
    const QSignalBlocker quiet(bar);
    bar->setCurrentIndex(model.TabIndex);
    strip->update();
  };
  selected();
  watches.watch(model.TabIndex, selected);
  QObject::connect(bar, &QTabBar::currentChanged, bar, [&model, selected](int index) {
    model.userSelect(index);
    selected();  // the model may refuse the tab
  });
  bindPlacement(model, strip, watches);
  // Only the tabs follow the strip's enabled state: the controls on it (the shutdown box) stay
  // usable while a job runs.
  bindEnabled(model, bar, watches);
  return strip;
}

}  // namespace qtview
