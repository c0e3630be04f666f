// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/win_event_loop.h"

#include "platform/vcl/forms.h"
#include "platform/win32/windows_macros.h"

namespace win32 {

namespace {

// Runs the main thread's message loop and lets other threads wake or end it by posting to a
// message-only window. The window's handler runs on the thread that constructed the object, so
// construction and run belong on the same thread. There a wake message runs the application's
// queue, and a quit message ends the loop.
constexpr UINT kWakeMessage = WM_APP + 1;
constexpr UINT kQuitMessage = WM_APP + 2;
constexpr const wchar_t* kClassName = L"SektoroMainThreadQueue";

}  // namespace

WinEventLoop::WinEventLoop() : mainThread_(GetCurrentThreadId()) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = &WinEventLoop::windowProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = kClassName;
  RegisterClassExW(&windowClass);
  window_ = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, messageOnlyParent(), nullptr, GetModuleHandleW(nullptr),
                            nullptr);
  // Messages sent during creation arrive before this pointer is stored, hence the null check in
  // windowProc.
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

WinEventLoop::~WinEventLoop() {
  if (window_ != nullptr) DestroyWindow(window_);
}

void WinEventLoop::wake() {
  // Only the caller that flips the flag from false to true posts; the others rely on that pending
  // message.
  if (wakePending_.exchange(true)) return;
  // After a failed post the flag must drop, or every later wake would return early.
  if (!PostMessageW(window_, kWakeMessage, 0, 0)) wakePending_ = false;
}

void WinEventLoop::run() {
  MSG message{};
  // GetMessageW gives 0 for WM_QUIT and -1 for an error; both end the loop.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (preTranslate && preTranslate(message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void WinEventLoop::quit() {
  if (GetCurrentThreadId() == mainThread_) {
    // PostQuitMessage reaches only the calling thread's queue, so other threads go through the
    // window.
    PostQuitMessage(0);
  } else {
    PostMessageW(window_, kQuitMessage, 0, 0);
  }
}

LRESULT CALLBACK WinEventLoop::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kWakeMessage: {
      // Cleared before the queue runs: a post made while it runs wakes the loop again.
      auto* loop = reinterpret_cast<WinEventLoop*>(GetWindowLongPtrW(window, GWLP_USERDATA));
      if (loop != nullptr) loop->wakePending_ = false;
      if (vcl::Application != nullptr) vcl::Application->ProcessMessages();
      return 0;
    }
    case kQuitMessage:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace win32
