// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The native window of one form of the component model. The model stays the single source of
// truth: the view draws what the model holds, follows every change of it, and turns the user's
// actions into the model's own events (a picked row, a click, a selected tab, a close request).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/vcl/vcl.h"
#include "platform/win32/com_ptr.h"
#include "platform/win32/windows_api.h"
// After the Windows headers.
#include <oleacc.h>

namespace win32 {

class FormView {
 public:
  // Builds the form's window and every control it owns. centreOn is the window that a form
  // placed at the main form's centre is centred on (and owned by).
  FormView(vcl::TForm& form, const FormView* centreOn = nullptr);
  ~FormView();
  FormView(const FormView&) = delete;
  FormView& operator=(const FormView&) = delete;

  [[nodiscard]] HWND window() const { return window_; }
  // The scale the window is drawn at (96 is 100 %).
  [[nodiscard]] int dpi() const { return dpi_; }
  // The native control of a component of the form (null when it has none).
  [[nodiscard]] HWND nativeOf(const vcl::TComponent& component) const;
  // The command id of a menu item, as WM_COMMAND carries it.
  [[nodiscard]] int menuIdOf(const vcl::TMenuItem& item) const;
  // The name given to the native control for screen readers (empty when none was given).
  [[nodiscard]] std::wstring accessibleNameOf(HWND native) const;
  // Keyboard navigation between the controls; true when the message was taken.
  bool preTranslate(MSG& message);
  // Asked first for every message of the form's window (the session's end, say): an answer
  // takes the message, nullopt leaves it to the view.
  std::function<std::optional<LRESULT>(UINT message, WPARAM wParam, LPARAM lParam)> systemMessages;

 private:
  using Handler = std::function<void(WORD code)>;

  static LRESULT CALLBACK formProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK forwardProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                      DWORD_PTR data);
  static LRESULT CALLBACK frameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                    DWORD_PTR data);
  static LRESULT CALLBACK comboKeyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                       DWORD_PTR data);
  LRESULT handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT colour(HDC dc);

  // Runs fn after each change of the property for as long as this view lives.
  template <class T>
  void follow(vcl::Property<T>& property, std::function<void()> fn) {
    subscriptions_.add(property.watch(std::move(fn)));
  }

  void createWindow();
  void followForm();
  void buildMenu();
  void createControls();
  void nameControls();
  void createTimer(vcl::TTimer& timer);
  HWND createChild(vcl::TControl& control, const wchar_t* windowClass, const std::string& text, DWORD style,
                   DWORD exStyle, int extraHeight = 0);
  void followPlace(vcl::TControl& control, HWND native, int extraHeight = 0);
  void bindTab(vcl::TTabControl& tabs);
  void bindFrame(vcl::TRadioGroup& frame);
  void bindStatic(vcl::TStaticText& text);
  void bindEdit(vcl::TEdit& edit);
  void bindButton(vcl::TButton& button);
  void bindCheckBox(vcl::TCheckBox& box);
  void bindCombo(vcl::TComboBox& combo);
  void bindProgress(vcl::TProgressBar& bar);
  void bindImage(vcl::TImage& image);
  void syncCombo(vcl::TComboBox& combo, HWND native);
  void fillCombo(vcl::TComboBox& combo, HWND native);
  void drawComboItem(const DRAWITEMSTRUCT& item);
  void sizeToText(vcl::TStaticText& text, HWND native);
  void place();
  // Redraws everything at a new scale: font, places, sizes, list rows, the window's own size.
  void applyDpi(int dpi);
  [[nodiscard]] HFONT makeFont() const;
  [[nodiscard]] int scaled(int value) const;
  void fixZOrder();
  friend class ControlBinder;
  void moveFocus(HWND from, bool backwards);

  vcl::TForm& form_;
  const FormView* centreOn_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  HWND window_ = nullptr;
  int dpi_ = 96;
  // What places and sizes the controls, run again when the scale changes.
  std::vector<std::function<void()>> relayout_;
  HFONT font_ = nullptr;
  HBRUSH background_ = nullptr;
  COLORREF backgroundColour_ = RGB(255, 255, 255);
  HMENU menu_ = nullptr;
  bool placed_ = false;
  int nextId_ = 100;
  int nextMenuId_ = 1000;
  std::unordered_map<int, Handler> commands_;
  std::unordered_map<int, Handler> notifications_;
  std::unordered_map<int, vcl::TMenuItem*> menuItems_;
  std::unordered_map<UINT_PTR, vcl::TTimer*> timers_;
  std::unordered_map<const vcl::TComponent*, HWND> natives_;
  std::unordered_map<HWND, vcl::TComboBox*> combos_;
  std::vector<const vcl::TControl*> tabOrder_;
  std::vector<HBITMAP> pictures_;
  ComPtr<IAccPropServices> accessibility_;
  std::unordered_map<HWND, std::wstring> accessibleNames_;
  // Ended first when the view goes; the model may have gone before.
  vcl::Subscriptions subscriptions_;
  // Set while the view itself writes to a native control, so its echo is not taken as the user's.
  bool updating_ = false;
};

}  // namespace win32
