// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The file dialogs; they ask the application's dialog service.
#include <string>

#include "platform/vcl/classes.h"

namespace vcl {

class TFileDialog : public TComponent {
 public:
  using TComponent::TComponent;
  std::string Filter;    // "description|pattern"
  std::string FileName;  // the chosen name after Execute() returned true
  virtual bool Execute() = 0;
};

class TSaveDialog : public TFileDialog {
 public:
  using TFileDialog::TFileDialog;
  bool Execute() override;
};

class TOpenDialog : public TFileDialog {
 public:
  using TFileDialog::TFileDialog;
  bool Execute() override;
};

}  // namespace vcl
