// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/view/taskbar_progress.h"

namespace win32 {

// Turns a progress bar's figures into the state of a window's taskbar button and keeps the button
// in step. The constructor subclasses the window and watches the bar, but changes are ignored
// until the shell's message leads buttonCreated to obtain a taskbar list. From then on a change
// recomputes the whole state and show hands it over.
TaskbarState taskbarStateOf(const vcl::TProgressBar& bar) {
  if (bar.Style == vcl::TProgressBarStyle::pbstMarquee) return {TBPF_INDETERMINATE, 0, 0};
  const int done = bar.Position - bar.Min;
  const int total = bar.Max - bar.Min;
  // Min 10, Max 110 and Position 60 give 50 of 100; Position 10 gives no progress, and one past
  // Max counts as full.
  if (done <= 0 || total <= 0) return {};
  return {TBPF_NORMAL, static_cast<ULONGLONG>(done < total ? done : total), static_cast<ULONGLONG>(total)};
}

UINT taskbarButtonCreatedMessage() {
  static const UINT message = RegisterWindowMessageW(L"TaskbarButtonCreated");
  return message;
}

TaskbarProgress::TaskbarProgress(HWND window, vcl::TProgressBar& bar) : window_(window), bar_(bar) {
  // The shell runs with less rights than this program: without the filter its message is dropped.
  ChangeWindowMessageFilterEx(window_, taskbarButtonCreatedMessage(), MSGFLT_ALLOW, nullptr);
  SetWindowSubclass(window_, &TaskbarProgress::windowProc, 0, reinterpret_cast<DWORD_PTR>(this));
  const auto follow = [this]() {
    if (taskbar_) show(taskbarStateOf(bar_));
  };
  for (vcl::Property<int>* figure : {&bar.Min, &bar.Max, &bar.Position}) subscriptions_.add(figure->watch(follow));
  subscriptions_.add(bar.Style.watch(follow));
}

TaskbarProgress::~TaskbarProgress() {
  // Ended first, so that no change of the bar calls back into an object being torn down.
  subscriptions_.clear();
  if (IsWindow(window_) != FALSE) {
    RemoveWindowSubclass(window_, &TaskbarProgress::windowProc, 0);
    if (taskbar_) (void)taskbar_->SetProgressState(window_, TBPF_NOPROGRESS);
  }
}

LRESULT CALLBACK TaskbarProgress::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                             DWORD_PTR self) {
  if (message == taskbarButtonCreatedMessage()) reinterpret_cast<TaskbarProgress*>(self)->buttonCreated();
  return DefSubclassProc(window, message, wParam, lParam);
}

void TaskbarProgress::buttonCreated() {
  // A list that fails to initialise is dropped too, since a set pointer is what lets the watchers
  // call show.
  taskbar_.reset();
  if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                              reinterpret_cast<void**>(taskbar_.put()))) ||
      FAILED(taskbar_->HrInit())) {
    taskbar_.reset();
    return;
  }
  show(taskbarStateOf(bar_));
}

void TaskbarProgress::show(const TaskbarState& state) {
  // The results change nothing: a button that cannot show progress simply shows none.
  (void)taskbar_->SetProgressState(window_, state.flag);
  // Not sent for the moving bar: setting a value would end the indeterminate state.
  if (state.flag == TBPF_NORMAL) (void)taskbar_->SetProgressValue(window_, state.completed, state.total);
}

}  // namespace win32
