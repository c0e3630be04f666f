// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/view/form_view.h"

#include "platform/win32/text.h"
#include "platform/win32/view/dpi.h"
#include "platform/win32/windows_macros.h"

namespace win32 {

namespace {

constexpr const wchar_t* kFormClass = L"SektoroForm";

void registerFormClass(WNDPROC proc) {
  static const bool registered = [proc]() {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = proc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = arrowCursor();
    windowClass.hIcon = LoadIconW(GetModuleHandleW(nullptr), resourceId(1));
    windowClass.lpszClassName = kFormClass;
    return RegisterClassExW(&windowClass) != 0;
  }();
  (void)registered;
}

DWORD formStyle(const vcl::TForm& form) {
  DWORD style = WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  if (form.BorderStyle == vcl::TFormBorderStyle::bsDialog) return style | WS_POPUP;
  style |= WS_OVERLAPPED | WS_MINIMIZEBOX;
  if (form.BorderIconMaximize) style |= WS_MAXIMIZEBOX;
  return style;
}

DWORD formExStyle(const vcl::TForm& form) {
  DWORD style = WS_EX_CONTROLPARENT;
  if (form.BorderStyle == vcl::TFormBorderStyle::bsDialog) style |= WS_EX_DLGMODALFRAME;
  if (form.FormStyle == vcl::TFormStyle::fsStayOnTop) style |= WS_EX_TOPMOST;
  return style;
}

// Runs a model event from a window procedure: nothing may unwind through the system's frames.
template <class Fn>
void guarded(Fn&& fn) {
  vcl::dispatch(std::forward<Fn>(fn));
}

}  // namespace

FormView::FormView(vcl::TForm& form, const FormView* centreOn) : form_(form), centreOn_(centreOn) {
  const bool white = form_.Color == vcl::TColor::clWhite;
  backgroundColour_ = white ? RGB(255, 255, 255) : GetSysColor(COLOR_BTNFACE);
  background_ = white ? stockBrush(WHITE_BRUSH) : systemBrush(COLOR_BTNFACE);
  createWindow();
  dpi_ = windowDpi(window_);
  font_ = makeFont();
  buildMenu();
  createControls();
  fixZOrder();
  nameControls();
  followForm();
}

FormView::~FormView() {
  subscriptions_.clear();
  *alive_ = false;
  for (const auto& [id, timer] : timers_) KillTimer(window_, id);
  if (window_ != nullptr) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);  // destroys the children and the attached menu
  }
  for (HBITMAP picture : pictures_) DeleteObject(picture);
  if (font_ != nullptr) DeleteObject(font_);
}

HWND FormView::nativeOf(const vcl::TComponent& component) const {
  const auto it = natives_.find(&component);
  return it == natives_.end() ? nullptr : it->second;
}

int FormView::menuIdOf(const vcl::TMenuItem& item) const {
  for (const auto& [id, entry] : menuItems_) {
    if (entry == &item) return id;
  }
  return 0;
}

bool FormView::preTranslate(MSG& message) {
  if (window_ == nullptr || !IsWindowVisible(window_)) return false;
  if (message.hwnd != window_ && !IsChild(window_, message.hwnd)) return false;
  if (message.message == WM_KEYDOWN && message.wParam == VK_TAB) {
    moveFocus(message.hwnd, (GetKeyState(VK_SHIFT) & 0x8000) != 0);
    return true;
  }
  return IsDialogMessageW(window_, &message) != FALSE;
}

// Tab moves through the controls in reading order (the stacking order puts frames and the tab
// strip below the rest, so the dialog manager's order would not be the reading order).
void FormView::moveFocus(HWND from, bool backwards) {
  std::vector<HWND> reachable;
  for (const vcl::TControl* control : tabOrder_) {
    const HWND native = nativeOf(*control);
    if (native != nullptr && IsWindowVisible(native) && IsWindowEnabled(native)) reachable.push_back(native);
  }
  if (reachable.empty()) return;
  std::size_t at = reachable.size();
  for (std::size_t i = 0; i < reachable.size(); ++i) {
    if (reachable[i] == from || IsChild(reachable[i], from)) at = i;
  }
  std::size_t next = 0;
  if (at == reachable.size()) {
    next = backwards ? reachable.size() - 1 : 0;
  } else if (backwards) {
    next = at == 0 ? reachable.size() - 1 : at - 1;
  } else {
    next = (at + 1) % reachable.size();
  }
  SetFocus(reachable[next]);
}

void FormView::createWindow() {
  registerFormClass(&FormView::formProc);
  const HWND owner = centreOn_ != nullptr ? centreOn_->window() : nullptr;
  window_ = CreateWindowExW(formExStyle(form_), kFormClass, widen(form_.Caption.get()).c_str(), formStyle(form_),
                            CW_USEDEFAULT, CW_USEDEFAULT, form_.Width.get(), form_.Height.get(), owner, nullptr,
                            GetModuleHandleW(nullptr), this);
}

void FormView::followForm() {
  follow(form_.Caption, [this]() { SetWindowTextW(window_, widen(form_.Caption.get()).c_str()); });
  const auto resize = [this]() { place(); };
  follow(form_.Width, resize);
  follow(form_.Height, resize);
  follow(form_.ClientWidth, resize);
  follow(form_.ClientHeight, resize);
  follow(form_.Visible, [this]() {
    if (form_.Visible) {
      if (!placed_) place();
      ShowWindow(window_, SW_SHOW);
      SetForegroundWindow(window_);
    } else {
      ShowWindow(window_, SW_HIDE);
    }
  });
  follow(form_.FrontRequests, [this]() {
    if (!IsWindowVisible(window_)) return;
    ShowWindow(window_, SW_RESTORE);
    BringWindowToTop(window_);
    SetForegroundWindow(window_);
  });
  place();
  if (form_.Visible) ShowWindow(window_, SW_SHOW);
}

int FormView::scaled(int value) const { return atDpi(value, dpi_); }

namespace {

HFONT fontOfHeight(const std::wstring& family, int pixels) {
  // A negative height asks for the character height, in pixels.
  return CreateFontW(-pixels, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_DONTCARE, family.c_str());
}

int textWidth(HDC dc, HFONT font, const std::wstring& text) {
  const HGDIOBJ old = SelectObject(dc, font);
  SIZE extent{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
  SelectObject(dc, old);
  return extent.cx;
}

}  // namespace

// The model's font height is a 96-DPI figure. Text does not grow in proportion with its height
// (hinting, rounding), so at another scale the font is the largest, at most the scaled height,
// whose captions stay within their scaled 96-DPI widths, with a pixel for the rounding of the
// places: a label never runs under its figure.
HFONT FormView::makeFont() const {
  const std::wstring family = widen(form_.FontName.get());
  const int base = form_.FontHeight.get();
  const int target = scaled(base);
  if (dpi_ == kBaseDpi) return fontOfHeight(family, base);
  std::vector<std::wstring> captions;
  for (const vcl::TStaticText* text : vcl::captionsOf(form_)) captions.push_back(widen(text->Caption.get()));
  const HDC dc = GetDC(nullptr);
  const HFONT reference = fontOfHeight(family, base);
  std::vector<int> widths;
  for (const std::wstring& caption : captions) widths.push_back(atDpi(textWidth(dc, reference, caption), dpi_));
  DeleteObject(reference);
  HFONT font = nullptr;
  for (int height = target; height >= base; --height) {
    font = fontOfHeight(family, height);
    bool fits = true;
    for (std::size_t i = 0; i < captions.size() && fits; ++i) fits = textWidth(dc, font, captions[i]) < widths[i];
    if (fits || height == base) break;
    DeleteObject(font);
  }
  ReleaseDC(nullptr, dc);
  return font;
}

void FormView::applyDpi(int dpi) {
  if (dpi <= 0 || dpi == dpi_) return;
  dpi_ = dpi;
  const HFONT old = font_;
  font_ = makeFont();
  for (const auto& [component, native] : natives_) SendMessageW(native, WM_SETFONT, fontParam(font_), TRUE);
  if (old != nullptr) DeleteObject(old);
  for (const auto& relayout : relayout_) relayout();
  place();
  InvalidateRect(window_, nullptr, TRUE);
}

// The outer size is the model's Width and Height, or its client size when the form has one, both
// 96-DPI figures: the client area is scaled and the frame is the system's at this scale. The
// first place is centred on the screen or on the main form.
void FormView::place() {
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE));
  const DWORD exStyle = static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_EXSTYLE));
  const bool menu = menu_ != nullptr;
  int clientWidth = form_.ClientWidth;
  int clientHeight = form_.ClientHeight;
  if (clientWidth <= 0 || clientHeight <= 0) {
    const RECT frame = outerAtDpi(RECT{0, 0, 0, 0}, style, menu, exStyle, kBaseDpi);
    clientWidth = form_.Width - (frame.right - frame.left);
    clientHeight = form_.Height - (frame.bottom - frame.top);
  }
  if (form_.Width <= 0 && form_.ClientWidth <= 0) return;
  if (clientWidth <= 0 || clientHeight <= 0) return;
  const RECT outer = outerAtDpi(RECT{0, 0, scaled(clientWidth), scaled(clientHeight)}, style, menu, exStyle, dpi_);
  const int width = outer.right - outer.left;
  const int height = outer.bottom - outer.top;
  RECT area{};
  if (form_.Position == vcl::TPosition::poMainFormCenter && centreOn_ != nullptr) {
    GetWindowRect(centreOn_->window(), &area);
  } else {
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  }
  if (placed_) {
    SetWindowPos(window_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  const vcl::Rect centred =
      vcl::centredIn({area.left, area.top, area.right - area.left, area.bottom - area.top}, width, height);
  SetWindowPos(window_, nullptr, centred.left, centred.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  placed_ = form_.Visible;
}

void FormView::buildMenu() {
  if (form_.Menu == nullptr) return;
  menu_ = CreateMenu();
  // Each caption with its access key among its siblings: Alt and the letter open it.
  const auto captions = [](const std::vector<vcl::TMenuItem*>& items) {
    std::vector<std::string> plain;
    for (const vcl::TMenuItem* item : items) plain.push_back(item->Caption);
    return vcl::withAccessKeys(plain);
  };
  const auto addItem = [this](HMENU parent, vcl::TMenuItem& item, const std::string& caption) {
    const int id = nextMenuId_++;
    menuItems_[id] = &item;
    AppendMenuW(parent, MF_STRING, static_cast<UINT_PTR>(id), widen(caption).c_str());
  };
  const std::vector<std::string> top = captions(form_.Menu->Items);
  for (std::size_t i = 0; i < form_.Menu->Items.size(); ++i) {
    vcl::TMenuItem& item = *form_.Menu->Items[i];
    if (item.Items.empty()) {
      addItem(menu_, item, top[i]);
      continue;
    }
    HMENU popup = CreatePopupMenu();
    const std::vector<std::string> entries = captions(item.Items);
    for (std::size_t j = 0; j < item.Items.size(); ++j) addItem(popup, *item.Items[j], entries[j]);
    AppendMenuW(menu_, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), widen(top[i]).c_str());
  }
  SetMenu(window_, menu_);
}

void FormView::createTimer(vcl::TTimer& timer) {
  const auto id = static_cast<UINT_PTR>(nextId_++);
  timers_[id] = &timer;
  const auto sync = [this, id, &timer]() {
    if (timer.Enabled && timer.Interval > 0) {
      SetTimer(window_, id, static_cast<UINT>(timer.Interval.get()), nullptr);
    } else {
      KillTimer(window_, id);
    }
  };
  follow(timer.Enabled, sync);
  follow(timer.Interval, sync);
  sync();
}

LRESULT CALLBACK FormView::formProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* view = reinterpret_cast<FormView*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (view == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  return view->handle(window, message, wParam, lParam);
}

// Children of a child (the check box on the tab strip) report to their parent: hand that on.
LRESULT CALLBACK FormView::forwardProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                       DWORD_PTR data) {
  auto* view = reinterpret_cast<FormView*>(data);
  switch (message) {
    case WM_COMMAND:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      return view->handle(view->window_, message, wParam, lParam);
    default:
      return DefSubclassProc(window, message, wParam, lParam);
  }
}

LRESULT FormView::colour(HDC dc) {
  SetBkColor(dc, backgroundColour_);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  return brushResult(background_);
}

LRESULT FormView::handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // While the view is being taken down its controls may still report: the model may be gone.
  if (!*alive_) return DefWindowProcW(window, message, wParam, lParam);
  if (systemMessages) {
    if (const std::optional<LRESULT> answer = systemMessages(message, wParam, lParam)) return *answer;
  }
  switch (message) {
    case WM_COMMAND: {
      const int id = lowWord(wParam);
      if (lParam != 0) {
        const auto it = commands_.find(id);
        if (it != commands_.end() && !updating_) {
          const Handler handler = it->second;
          guarded([&handler, wParam]() { handler(highWord(wParam)); });
        }
        return 0;
      }
      const auto it = menuItems_.find(id);
      if (it != menuItems_.end()) it->second->Click();
      return 0;
    }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      const auto it = notifications_.find(static_cast<int>(header->idFrom));
      if (it != notifications_.end() && !updating_) {
        const Handler handler = it->second;
        const auto code = static_cast<WORD>(header->code);
        guarded([&handler, code]() { handler(code); });
      }
      return 0;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      return colour(reinterpret_cast<HDC>(wParam));
    case WM_ERASEBKGND: {
      RECT area{};
      GetClientRect(window, &area);
      FillRect(reinterpret_cast<HDC>(wParam), &area, background_);
      return 1;
    }
    case WM_MEASUREITEM: {
      auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      // The selection field of a 21-pixel combo box, and its rows.
      item->itemHeight = static_cast<UINT>(scaled(15));
      return TRUE;
    }
    case WM_DRAWITEM:
      drawComboItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_TIMER: {
      const auto it = timers_.find(wParam);
      if (it != timers_.end()) it->second->fire();
      return 0;
    }
    case kDpiChangedMessage: {
      // The rectangle the system suggests, place and size: a size of our own could put the window
      // back on the monitor it left, and the scale would change again and again.
      const auto* suggested = reinterpret_cast<const RECT*>(lParam);
      applyDpi(highWord(wParam));
      SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_ACTIVATE:
      // Whether the user works in this window: a job's end is signalled only when not.
      form_.Active = lowWord(wParam) != WA_INACTIVE;
      return DefWindowProcW(window, message, wParam, lParam);
    case WM_CLOSE:
      // The model decides: its close handler may refuse, and hiding the main form ends the loop.
      form_.Close();
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

// The stacking order of the model: the tab strip at the very bottom, the frames above it and
// below the controls inside them, the rest in the order they were made.
void FormView::fixZOrder() {
  constexpr UINT keep = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
  // From the bottom up: each control in turn goes on top of those before it.
  for (const vcl::TControl* control : vcl::paintOrder(form_)) {
    if (HWND native = nativeOf(*control)) SetWindowPos(native, topOfZOrder(), 0, 0, 0, 0, keep);
  }
}

// A frame paints only its line and caption: its inside gets the form's background first.
LRESULT CALLBACK FormView::frameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                     DWORD_PTR data) {
  if (message == WM_ERASEBKGND) {
    const auto* view = reinterpret_cast<const FormView*>(data);
    RECT area{};
    GetClientRect(window, &area);
    FillRect(reinterpret_cast<HDC>(wParam), &area, view->background_);
    return 1;
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

}  // namespace win32
