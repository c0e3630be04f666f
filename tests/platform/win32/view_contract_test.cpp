// SPDX-License-Identifier: GPL-3.0-or-later
// The view contract, run against the native Windows view under Wine.
#include "platform/vcl/view_contract.h"

#include <memory>

#include "platform/win32/text.h"
#include "platform/win32/view/form_view.h"
#include "platform/win32/win_event_loop.h"
#include "platform/win32/windows_macros.h"
#include "view_fixture.h"

namespace {

// Carries out the steps of the shared view contract as window messages and Win32 queries on a
// FormView. Call attach first: controls and menus are reached through view_, which is empty before
// it and after destroyView. The queries report what the native windows show, not what the model
// holds. The constructor sets the global vcl::Application and the destructor clears it, so two
// drivers must not live at once.
class Win32Driver {
 public:
  Win32Driver() { vcl::Application = &application_; }
  ~Win32Driver() {
    if (other_ != nullptr) DestroyWindow(other_);
    vcl::Application = nullptr;
  }
  Win32Driver(const Win32Driver&) = delete;
  Win32Driver& operator=(const Win32Driver&) = delete;

  void attach(viewcontract::ContractForm& form) {
    application_.MainForm = &form;
    view_ = std::make_unique<win32::FormView>(form);
    form.Show();
  }
  void destroyView() { view_.reset(); }

  // The list reports a picked row to its parent as it does after a click in its open list.
  void pickRow(vcl::TComboBox& combo, int row) {
    const HWND box = native(combo);
    // CB_SETCURSEL sends no CBN_SELCHANGE, so the notification has to be sent to the parent by
    // hand.
    SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(row), 0);
    SendMessageW(GetParent(box), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(box), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(box));
  }
  void typeAtEnd(vcl::TComboBox& combo, char key) {
    HWND target = native(combo);
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    // Only the csDropDown style has an inner edit field; for other styles the key goes to the
    // combo box itself.
    if (combo.Style == vcl::TComboBoxStyle::csDropDown && GetComboBoxInfo(target, &info) && info.hwndItem != nullptr) {
      target = info.hwndItem;
      const auto length = static_cast<LPARAM>(GetWindowTextLengthW(target));
      SendMessageW(target, EM_SETSEL, static_cast<WPARAM>(length), length);
    }
    SendMessageW(target, WM_CHAR, static_cast<WPARAM>(key), 0);
  }
  void clickButton(vcl::TButton& button) {
    const HWND native = this->native(button);
    // A user's click does not reach a disabled window, but a sent message does.
    if (IsWindowEnabled(native)) SendMessageW(native, BM_CLICK, 0, 0);
  }
  int shownRow(const vcl::TComboBox& combo) {
    return static_cast<int>(SendMessageW(native(combo), CB_GETCURSEL, 0, 0));
  }
  std::string fieldText(const vcl::TComboBox& combo) {
    const HWND box = native(combo);
    // One extra character makes room for the terminator, and the count returned then trims it:
    // "C:" needs 3 and ends as 2.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(box)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(box, text.data(), static_cast<int>(text.size()))));
    return win32::narrow(text);
  }
  bool shown(const vcl::TControl& control) { return IsWindowVisible(native(control)) != FALSE; }
  bool enabled(const vcl::TControl& control) { return IsWindowEnabled(native(control)) != FALSE; }
  std::string accessibleName(const vcl::TControl& control) {
    return win32::narrow(view_->accessibleNameOf(native(control)));
  }
  void activate(bool formWindow) {
    // Created on first use and kept for later calls. It has no parent, so activating it takes the
    // activation from the form.
    if (other_ == nullptr) {
      other_ = CreateWindowExW(0, L"STATIC", L"Other", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    }
    const HWND target = formWindow ? view_->window() : other_;
    ShowWindow(target, SW_SHOW);
    SetForegroundWindow(target);
    SetActiveWindow(target);
    // Handles what the switch has queued before the caller looks; PeekMessageW returns at once
    // when the queue is empty.
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
  std::vector<std::string> menuCaptions() {
    std::vector<std::string> captions;
    const HMENU bar = GetMenu(view_->window());
    for (int i = 0; i < GetMenuItemCount(bar); ++i) {
      wchar_t text[128] = {};
      GetMenuStringW(bar, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
      captions.push_back(win32::narrow(text));
    }
    return captions;
  }

 private:
  HWND native(const vcl::TComponent& c) const { return view_->nativeOf(c); }

  // Declaration order matters: application_ is given dialogs_ and loop_, so they are built before
  // it and destroyed after it.
  wintest::RecordingDialogs dialogs_;
  win32::WinEventLoop loop_;
  vcl::TApplication application_{dialogs_, &loop_};
  std::unique_ptr<win32::FormView> view_;
  HWND other_ = nullptr;  // another window of the desktop
};

}  // namespace

namespace viewcontract {
INSTANTIATE_TYPED_TEST_SUITE_P(Win32, ViewContract, Win32Driver);
}  // namespace viewcontract
