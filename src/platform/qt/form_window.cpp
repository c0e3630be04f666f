#include "platform/qt/form_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QPalette>
#include <QScreen>
#include <QTimer>
#include <algorithm>

#include "platform/qt/control_widgets.h"
#include "platform/qt/fonts.h"
#include "platform/qt/menu_bar.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/stdctrls.h"

namespace qtview {

namespace {

// The system's button-face colour of the forms' own platform.
const QColor kButtonFace(240, 240, 240);

}  // namespace

FormWindow::FormWindow(vcl::TForm& form) : form_(form), client_(new QWidget(this)) {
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

  for (vcl::TComponent* component : form_.Components()) {
    if (auto* control = dynamic_cast<vcl::TControl*>(component)) widgetFor(*control);
  }
  // Frames lie behind the controls inside them, and the tab strip behind everything on its pages.
  for (const auto& [control, widget] : widgets_) {
    if (dynamic_cast<const vcl::TRadioGroup*>(control) != nullptr) widget->lower();
  }
  for (const auto& [control, widget] : widgets_) {
    if (dynamic_cast<const vcl::TTabControl*>(control) != nullptr) widget->lower();
  }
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
  if (dynamic_cast<vcl::TForm*>(&control) != nullptr) return nullptr;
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
  for (vcl::TComponent* component : form_.Components()) {
    auto* model = dynamic_cast<vcl::TTimer*>(component);
    if (model == nullptr) continue;
    auto* timer = new QTimer(this);
    timers_.push_back(timer);
    auto follow = [model, timer]() {
      const int interval = std::max(1, model->Interval.get());
      if (timer->interval() != interval) timer->setInterval(interval);
      if (model->Enabled && model->Interval > 0) {
        if (!timer->isActive()) timer->start();
      } else {
        timer->stop();
      }
    };
    follow();
    watches_.watch(model->Enabled, follow);
    watches_.watch(model->Interval, follow);
    connect(timer, &QTimer::timeout, this, [model]() { model->fire(); });
  }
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
      if (window != nullptr && window != this && &window->form() == vcl::Application->MainForm &&
          window->isVisible()) {
        area = window->frameGeometry();
      }
    }
  }
  if (area.isNull() && screen() != nullptr) area = screen()->availableGeometry();
  if (area.isNull()) return;
  QRect frame = frameGeometry();
  frame.moveCenter(area.center());
  move(frame.topLeft());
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

void FormWindow::closeEvent(QCloseEvent* event) {
  // The form decides: its OnClose may refuse, and a close it accepts hides the window through
  // the form's Visible.
  event->ignore();
  form_.Close();
}

}  // namespace qtview
