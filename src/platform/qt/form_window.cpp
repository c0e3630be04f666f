// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/form_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QPalette>
#include <QScreen>
#include <QTimer>
#include <algorithm>

#include "platform/qt/control_area.h"
#include "platform/qt/control_widgets.h"
#include "platform/qt/fonts.h"
#include "platform/qt/menu_bar.h"
#include "platform/qt/tab_strip.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/view_binding.h"

namespace qtview {

namespace {

// The system's button-face colour of the forms' own platform.
const QColor kButtonFace(240, 240, 240);

}  // namespace

FormWindow::FormWindow(vcl::TForm& form) : form_(form), client_(new ControlArea(this)) {
  setObjectName(qs(form.Name()));
  setCentralWidget(client_);
  setAutoFillBackground(true);

  auto title = [this]() { setWindowTitle(qs(form_.Caption)); };
  auto colour = [this]() {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, form_.Color == vcl::TColor::clWhite ? QColor(Qt::white) : kButtonFace);
    setPalette(palette);
  };
  auto font = [this]() { setFont(formFont(form_.FontName, form_.FontHeight)); };
  title();
  colour();
  font();
  watches_.watch(form_.Caption, title);
  watches_.watch(form_.Color, colour);
  watches_.watch(form_.FontName, font);
  watches_.watch(form_.FontHeight, font);

  if (form_.Menu != nullptr) fillMenuBar(menuBar(), *form_.Menu, watches_);

  // Made from the bottom of the stacking order up: frames behind the controls inside them, the
  // tab strip behind everything on its pages.
  const std::vector<vcl::TControl*> stacking = vcl::paintOrder(form_);
  for (vcl::TControl* control : stacking) widgetFor(*control);
  for (vcl::TControl* control : stacking) {
    if (QWidget* widget = widgetOf(*control)) widget->raise();
  }
  bindTabOrder();
  bindNames();
  bindTimers();

  applyFlags();
  applySize();
  auto flags = [this]() { applyFlags(); };
  auto size = [this]() { applySize(); };
  watches_.watch(form_.BorderStyle, flags);
  watches_.watch(form_.FormStyle, flags);
  watches_.watch(form_.BorderIconMaximize, flags);
  for (vcl::Property<int>* p : {&form_.Width, &form_.Height, &form_.ClientWidth, &form_.ClientHeight}) {
    watches_.watch(*p, size);
  }
  watches_.watch(form_.Visible, [this]() { applyVisible(); });
  watches_.watch(form_.FrontRequests, [this]() {
    raise();
    activateWindow();
  });
  applyVisible();
}

FormWindow::~FormWindow() = default;

QWidget* FormWindow::widgetOf(const vcl::TControl& control) const {
  const auto it = widgets_.find(&control);
  return it == widgets_.end() ? nullptr : it->second;
}

QWidget* FormWindow::widgetFor(vcl::TControl& control) {
  if (QWidget* known = widgetOf(control)) return known;
  QWidget* parent = control.Parent != nullptr ? widgetFor(*control.Parent) : client_;
  if (parent == nullptr) return nullptr;
  QWidget* widget = makeControlWidget(control, parent, watches_);
  if (widget != nullptr) {
    widget->setObjectName(qs(control.Name()));
    widgets_[&control] = widget;
  }
  return widget;
}

void FormWindow::bindTimers() {
  for (vcl::TTimer* model : vcl::timersOf(form_)) {
    auto* timer = new QTimer(this);
    timers_.push_back(timer);
    auto follow = [model, timer]() {
      if (timer->interval() != vcl::timerInterval(*model)) timer->setInterval(vcl::timerInterval(*model));
      if (!vcl::timerRuns(*model)) {
        timer->stop();
      } else if (!timer->isActive()) {
        timer->start();
      }
    };
    follow();
    watches_.watch(model->Enabled, follow);
    watches_.watch(model->Interval, follow);
    connect(timer, &QTimer::timeout, this, [model]() { model->fire(); });
  }
}

// Tab walks the controls in reading order; Qt skips the hidden and disabled ones as it goes.
void FormWindow::bindTabOrder() {
  QWidget* previous = nullptr;
  for (vcl::TControl* control : vcl::tabOrder(form_)) {
    QWidget* widget = widgetOf(*control);
    if (widget == nullptr) continue;
    // The tab strip takes focus on its tabs, a selector on its own box.
    if (auto* strip = dynamic_cast<TabStrip*>(widget)) widget = strip->bar();
    widget->setFocusPolicy(Qt::StrongFocus);
    if (previous != nullptr) QWidget::setTabOrder(previous, widget);
    previous = widget;
  }
}

// Every control's name for screen readers, kept up to date: a figure's name holds its value, and
// a text of several captions is read by its first.
void FormWindow::bindNames() {
  auto names = [this]() {
    for (const auto& [control, widget] : widgets_) {
      setReadWithPrevious(widget, vcl::readWithPrevious(*control));
      const QString name = qs(vcl::accessibleName(*control));
      if (widget->accessibleName() != name) widget->setAccessibleName(name);
      if (auto* strip = dynamic_cast<TabStrip*>(widget); strip != nullptr && strip->bar()->accessibleName() != name) {
        strip->bar()->setAccessibleName(name);
      }
    }
  };
  names();
  vcl::watchNames(form_, watches_.subscriptions(), names);
}

void FormWindow::applyFlags() {
  const bool dialog = form_.BorderStyle == vcl::TFormBorderStyle::bsDialog;
  Qt::WindowFlags flags = (dialog ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (!dialog) flags |= Qt::WindowMinimizeButtonHint;
  if (!dialog && form_.BorderIconMaximize) flags |= Qt::WindowMaximizeButtonHint;
  if (form_.FormStyle == vcl::TFormStyle::fsStayOnTop) flags |= Qt::WindowStaysOnTopHint;
  if (windowFlags() == flags) return;
  const bool shown = isVisible();
  setWindowFlags(flags);  // hides a shown window
  if (shown) show();
}

void FormWindow::applySize() {
  const int menu = form_.Menu != nullptr ? menuBar()->sizeHint().height() : 0;
  int width = form_.ClientWidth > 0 ? form_.ClientWidth.get() : form_.Width - 2 * kBorder;
  int height = form_.ClientHeight > 0 ? form_.ClientHeight.get() : form_.Height - kCaption - 2 * kBorder - menu;
  if (width <= 0 || height <= 0) {
    // Not sized yet: wide and high enough for the controls.
    for (const auto& [control, widget] : widgets_) {
      if (control->Parent != nullptr) continue;
      width = std::max(width, control->Left + control->Width + kBorder);
      height = std::max(height, control->Top + control->Height + kBorder);
    }
  }
  // The window is never resized by the user: a fixed size.
  client_->setFixedSize(std::max(width, 1), std::max(height, 1));
  setFixedSize(client_->width(), client_->height() + menu);
}

void FormWindow::placeFirstTime() {
  placed_ = true;
  QRect area;
  if (form_.Position == vcl::TPosition::poMainFormCenter && vcl::Application != nullptr &&
      vcl::Application->MainForm != nullptr) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* window = dynamic_cast<FormWindow*>(top);
      if (window != nullptr && window != this && &window->form() == vcl::Application->MainForm && window->isVisible()) {
        area = window->frameGeometry();
      }
    }
  }
  if (area.isNull() && screen() != nullptr) area = screen()->availableGeometry();
  if (area.isNull()) return;
  const QRect frame = frameGeometry();
  const vcl::Rect place =
      vcl::centredIn({area.left(), area.top(), area.width(), area.height()}, frame.width(), frame.height());
  move(place.left, place.top);
}

void FormWindow::applyVisible() {
  if (!form_.Visible) {
    hide();
    return;
  }
  if (!placed_) placeFirstTime();
  show();
  raise();
  activateWindow();
}

void FormWindow::changeEvent(QEvent* event) {
  // Whether the user works in this window: a job's end is signalled only when not.
  if (event->type() == QEvent::ActivationChange) form_.Active = isActiveWindow();
  QMainWindow::changeEvent(event);
}

void FormWindow::closeEvent(QCloseEvent* event) {
  // The form decides: its OnClose may refuse, and a close it accepts hides the window through
  // the form's Visible.
  event->ignore();
  form_.Close();
}

}  // namespace qtview
