// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A window's taskbar button shows what its progress bar shows: the position during a copy, a
// moving bar during a burn or an erase, nothing at rest. Where the system has no taskbar list
// (older Windows, Wine), nothing happens.
#include "platform/vcl/vcl.h"
#include "platform/win32/com_ptr.h"
#include "platform/win32/windows_api.h"
// After the Windows headers.
#include <shobjidl.h>

namespace win32 {

// What the button shows for a bar.
struct TaskbarState {
  TBPFLAG flag = TBPF_NOPROGRESS;
  ULONGLONG completed = 0;
  ULONGLONG total = 0;
  bool operator==(const TaskbarState&) const = default;
};
TaskbarState taskbarStateOf(const vcl::TProgressBar& bar);

// The message the shell sends a window once its taskbar button exists (again, after the shell
// restarted): the taskbar list takes no progress for a button before that.
UINT taskbarButtonCreatedMessage();

class TaskbarProgress {
 public:
  // Follows bar on window's button for as long as this object lives, from the moment the shell
  // says the button exists; main thread, COM joined. The program runs elevated: the shell's
  // message is let through to the window.
  TaskbarProgress(HWND window, vcl::TProgressBar& bar);
  ~TaskbarProgress();
  TaskbarProgress(const TaskbarProgress&) = delete;
  TaskbarProgress& operator=(const TaskbarProgress&) = delete;

  // Whether the button exists and the system has a taskbar list to show it on.
  [[nodiscard]] bool available() const { return static_cast<bool>(taskbar_); }

 private:
  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                     DWORD_PTR self);
  // The button exists (again): a fresh taskbar list, showing the bar as it is now.
  void buttonCreated();
  void show(const TaskbarState& state);

  HWND window_;
  vcl::TProgressBar& bar_;
  ComPtr<ITaskbarList3> taskbar_;
  vcl::Subscriptions subscriptions_;
};

}  // namespace win32
