// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Qt view of the program's two forms: the main window and the About window.
#include <memory>

#include "platform/qt/form_window.h"
#include "platform/vcl/forms.h"

namespace qtview {

class QtView {
 public:
  // Builds both windows on the forms and follows them from now on. A QApplication must exist.
  // The view may go before or after the forms: its subscriptions end either way.
  QtView(vcl::TForm& main, vcl::TForm& about);
  ~QtView();
  QtView(const QtView&) = delete;
  QtView& operator=(const QtView&) = delete;

  [[nodiscard]] FormWindow& mainWindow() const { return *main_; }
  [[nodiscard]] FormWindow& aboutWindow() const { return *about_; }

 private:
  std::unique_ptr<FormWindow> main_;
  std::unique_ptr<FormWindow> about_;
};

}  // namespace qtview
