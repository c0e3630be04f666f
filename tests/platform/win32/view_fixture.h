// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A small form of the component model with one control of each kind, its native view, and an
// application on the Windows message loop. Events of the model are recorded in order.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/vcl.h"
#include "platform/win32/view/form_view.h"
#include "platform/win32/win_event_loop.h"

namespace wintest {

// Answers every message box with Ok and records its text; no file dialog is chosen.
class RecordingDialogs final : public platform::DialogService {
 public:
  platform::MsgResult messageBox(const std::string& text, const std::string&, platform::MsgButtons,
                                 platform::MsgIcon) override {
    texts.push_back(text);
    return platform::MsgResult::Ok;
  }
  std::optional<std::string> saveFileName(const std::string&) override { return std::nullopt; }
  std::optional<std::string> openFileName(const std::string&) override { return std::nullopt; }
  std::vector<std::string> texts;
};

class TestForm : public vcl::TForm {
 public:
  TestForm();
  vcl::TTabControl tabs{this, "tabs"};
  vcl::TCheckBox box{this, "box"};
  vcl::TRadioGroup frame{this, "frame"};
  vcl::TComboBox list{this, "list"};
  vcl::TComboBox editable{this, "editable"};
  vcl::TStaticText text{this, "text"};
  vcl::TEdit edit{this, "edit"};
  vcl::TButton button{this, "button"};
  vcl::TProgressBar bar{this, "bar"};
  vcl::TTimer timer{this, "timer"};
  vcl::TMainMenu menu{this, "menu"};
  vcl::TMenuItem fileItem{this, "fileItem"};
  vcl::TMenuItem exitItem{this, "exitItem"};
  vcl::TMenuItem aboutItem{this, "aboutItem"};
  std::vector<std::string> events;
};

class ViewFixture : public ::testing::Test {
 protected:
  ViewFixture();
  ~ViewFixture() override;

  HWND native(const vcl::TComponent& c) const { return view->nativeOf(c); }
  static std::string textOf(HWND window);
  // Runs the message loop until the application is told to end (or a safety timeout passes).
  void runLoop();

  RecordingDialogs dialogs;
  win32::WinEventLoop loop;
  vcl::TApplication application{dialogs, &loop};
  TestForm form;
  std::unique_ptr<win32::FormView> view;
};

}  // namespace wintest
