// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/session_end_window.h"

#include "platform/win32/unique_handle.h"
#include "platform/win32/windows_macros.h"

namespace win32 {

namespace {

// Runs a hidden window on a thread of its own and hands its messages to the guard. The constructor
// starts the thread and waits on an event until run() has stored window_ and attached the guard;
// run() then serves messages, and windowProc offers each to the guard before it acts itself. The
// destructor posts WM_CLOSE, which detaches the guard and destroys the window, and so ends the
// loop and the thread.
constexpr const wchar_t* kClassName = L"SektoroSessionEnd";

}  // namespace

SessionEndWindow::SessionEndWindow(SessionEndGuard& guard) : guard_(guard) {
  const UniqueHandle made(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!made.valid()) return;
  // The thread borrows the event: made stays open until the wait below ends, and run() does not
  // touch it after SetEvent.
  thread_ = std::thread([this, event = made.get()]() { run(event); });
  WaitForSingleObject(made.get(), INFINITE);
}

SessionEndWindow::~SessionEndWindow() {
  // Posted, since DestroyWindow works only on the thread that made the window. Without a window,
  // run() has already returned or never started.
  if (window_ != nullptr) PostMessageW(window_, WM_CLOSE, 0, 0);
  if (thread_.joinable()) thread_.join();
}

void SessionEndWindow::run(HANDLE made) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = windowProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = kClassName;
  RegisterClassExW(&windowClass);  // fails harmlessly where the class is there already
  // A top-level window that is never shown: a message-only window gets no broadcast of the
  // session's end.
  HWND window = CreateWindowExW(0, kClassName, L"Sektoro", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                                GetModuleHandleW(nullptr), this);
  window_ = window;
  if (window != nullptr) guard_.attach(window);
  SetEvent(made);
  if (window == nullptr) return;
  MSG message{};
  // Ends on WM_QUIT (0) and on an error (-1) alike.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

LRESULT CALLBACK SessionEndWindow::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    // Keeps the `this` passed to CreateWindowExW; messages that come before WM_NCCREATE find null
    // below and get the default answer.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<SessionEndWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  if (const std::optional<LRESULT> answer = self->guard_.handle(message, wParam, lParam)) return *answer;
  switch (message) {
    case WM_CLOSE:
      self->guard_.attach(nullptr);
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace win32
