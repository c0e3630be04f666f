// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/view/dpi.h"

namespace win32 {

namespace {

// Present from Windows 10 1607 (and in Wine); looked up so the program still starts without them.
template <class Fn>
Fn user32Function(const char* name) {
  // user32 is already loaded in a program with windows, so its handle is just looked up and needs
  // no release.
  const HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (user32 == nullptr) return nullptr;
  // A missing function gives null, which both callers test before they use the pointer.
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(user32, name)));
}

}  // namespace

int windowDpi(HWND window) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  static const auto getDpiForWindow = user32Function<GetDpiForWindowFn>("GetDpiForWindow");
  if (getDpiForWindow != nullptr && window != nullptr) {
    const UINT dpi = getDpiForWindow(window);
    // GetDpiForWindow answers 0 for an invalid window; the screen's figure is used then.
    if (dpi != 0) return static_cast<int>(dpi);
  }
  const HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : kBaseDpi;
}

RECT outerAtDpi(RECT client, DWORD style, bool menu, DWORD exStyle, int dpi) {
  using AdjustForDpiFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
  static const auto adjustForDpi = user32Function<AdjustForDpiFn>("AdjustWindowRectExForDpi");
  if (adjustForDpi == nullptr ||
      adjustForDpi(&client, style, menu ? TRUE : FALSE, exStyle, static_cast<UINT>(dpi)) == FALSE) {
    // Without the per-DPI function, the frame is measured without regard to dpi. The client
    // rectangle is a copy, so the caller's stays unchanged.
    AdjustWindowRectEx(&client, style, menu ? TRUE : FALSE, exStyle);
  }
  return client;
}

}  // namespace win32
