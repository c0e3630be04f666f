// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One form of the model as a top-level window: its title, border, colour, font, menu, size and
// visibility follow the form; its controls are widgets in the client area below the menu bar.
#include <QMainWindow>
#include <map>
#include <vector>

#include "platform/qt/watch_list.h"
#include "platform/vcl/forms.h"

class QTimer;

namespace qtview {

class FormWindow : public QMainWindow {
 public:
  explicit FormWindow(vcl::TForm& form);
  ~FormWindow() override;
  FormWindow(const FormWindow&) = delete;
  FormWindow& operator=(const FormWindow&) = delete;

  [[nodiscard]] vcl::TForm& form() const { return form_; }
  // The widget that shows control, or null.
  [[nodiscard]] QWidget* widgetOf(const vcl::TControl& control) const;
  // The area the controls' places are measured in.
  [[nodiscard]] QWidget* clientArea() const { return client_; }

  // The frame the forms' outer sizes were laid out for (a single border and a caption bar): the
  // window's own size is the outer size less this frame.
  static constexpr int kBorder = 4;
  static constexpr int kCaption = 22;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QWidget* widgetFor(vcl::TControl& control);
  void applyFlags();
  void applySize();
  void applyVisible();
  void placeFirstTime();
  void bindTimers();
  void bindTabOrder();
  void bindNames();

  vcl::TForm& form_;
  QWidget* client_;
  std::map<const vcl::TControl*, QWidget*> widgets_;
  std::vector<QTimer*> timers_;
  bool placed_ = false;
  WatchList watches_;  // declared last: ended before the widgets go
};

}  // namespace qtview
