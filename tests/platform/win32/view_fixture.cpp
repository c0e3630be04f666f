// SPDX-License-Identifier: GPL-3.0-or-later
#include "view_fixture.h"

#include "platform/win32/text.h"

namespace wintest {

// Builds the form that the view tests share, with each control's text, bounds and state fixed and
// handlers that append what happened to events. The fixture then makes that form the application's
// main form, creates the native view over it, shows it and lets the view see loop messages first.
// Teardown undoes the links before the members go.
TestForm::TestForm() : vcl::TForm(nullptr, "TestForm") {
  Caption = "View test";
  Color = vcl::TColor::clWhite;
  Width = 500;
  Height = 300;
  tabs.Tabs = {"Zero", "One", "Two"};
  tabs.SetBounds(8, 8, 480, 200);
  box.Parent = &tabs;
  box.Caption = "Tick";
  box.SetBounds(8, 170, 100, 13);
  frame.Caption = "Frame";
  frame.SetBounds(16, 36, 300, 120);
  list.Style = vcl::TComboBoxStyle::csDropDownList;
  list.Text = "Select Partition:";
  list.SetBounds(24, 60, 177, 21);
  editable.Text = "Select Disc:";
  editable.SetBounds(24, 90, 177, 21);
  text.Caption = "00000";
  text.SetBounds(24, 120, 34, 17);
  edit.Text = "*.dskraw";
  edit.ReadOnly = true;
  edit.SetBounds(210, 60, 200, 21);
  button.Caption = "Start";
  button.SetBounds(210, 90, 70, 25);
  bar.SetBounds(16, 230, 400, 17);
  timer.Enabled = false;
  fileItem.Caption = "File";
  exitItem.Caption = "Exit";
  fileItem.Add(exitItem);
  aboutItem.Caption = "About";
  menu.Add(fileItem);
  menu.Add(aboutItem);
  Menu = &menu;

  const auto record = [this](const std::string& what, const vcl::TComboBox& c) {
    // The text is read when the event fires, not when the handler is made, so with One in the list
    // a click records "click:One".
    return [this, what, &c](vcl::TObject*) { events.push_back(what + ":" + c.Text.get()); };
  };
  list.OnClick = record("click", list);
  list.OnChange = record("change", list);
  list.OnKeyPress = [this](vcl::TObject*, char& key) {
    events.push_back(std::string("key:") + key);
    // The zero goes back through the reference, so the caller sees the key as used up.
    key = 0;
  };
  editable.OnChange = record("change", editable);
  button.OnClick = [this](vcl::TObject*) { events.push_back("button"); };
  tabs.OnChange = [this](vcl::TObject*) { events.push_back("tab:" + std::to_string(tabs.TabIndex.get())); };
  exitItem.OnClick = [this](vcl::TObject*) { events.push_back("exit"); };
  aboutItem.OnClick = [this](vcl::TObject*) { events.push_back("about"); };
}

ViewFixture::ViewFixture() {
  vcl::Application = &application;
  application.MainForm = &form;
  view = std::make_unique<win32::FormView>(form);
  form.Show();
  loop.preTranslate = [this](MSG& message) { return view->preTranslate(message); };
}

ViewFixture::~ViewFixture() {
  // The hook dereferences view, so it goes before the view does.
  loop.preTranslate = nullptr;
  view.reset();
  vcl::Application = nullptr;
  // A test that ended the loop without running it leaves the quit request queued: drop it.
  MSG message{};
  // A quit request left in the thread's queue would end the next test's loop at once.
  while (PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
}

std::string ViewFixture::textOf(HWND window) {
  wchar_t buffer[512] = {};
  GetWindowTextW(window, buffer, 512);
  return win32::narrow(buffer);
}

void ViewFixture::runLoop() {
  // A test that fails to end the loop must not hang the run.
  const UINT_PTR guard = SetTimer(nullptr, 0, 10000, [](HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(1); });
  application.Run();
  // With no window, SetTimer picks the id itself, so the returned one is needed here. A timer left
  // running could later post a quit into another test's loop.
  KillTimer(nullptr, guard);
}

}  // namespace wintest
