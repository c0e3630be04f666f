// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The end of the Windows session (logoff, restart, shutdown) while a job runs. As long as one
// runs, the session's end is asked to wait (WM_QUERYENDSESSION answered no) and the system shows
// why (ShutdownBlockReasonCreate on the program's window); when it ends all the same
// (WM_ENDSESSION), the job is cancelled and its data stored or given up cleanly before the
// answer, after which the system may end the process at any moment.
//
// It stands in for the stay-awake port: a job holds it for as long as it runs, from any thread.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/stay_awake.h"
#include "platform/win32/windows_api.h"

namespace win32 {

// The calls that show and take back the reason (tests give ones that record).
struct ShutdownReasonCalls {
  std::function<BOOL(HWND, const wchar_t*)> create = ShutdownBlockReasonCreate;
  std::function<BOOL(HWND)> destroy = ShutdownBlockReasonDestroy;
};

class SessionEndGuard final : public platform::StayAwake {
 public:
  // inner: the stay-awake port each hold also holds.
  explicit SessionEndGuard(platform::StayAwake& inner, ShutdownReasonCalls calls = {});

  // The window the reason is shown for, and whose procedure hands its messages to handle(): the
  // program's main window, or the hidden one of a console program. On that window's thread; null
  // when it goes.
  void attach(HWND window);
  // What cancels the running job and returns once it has stopped, on the window's thread.
  void onSessionEnd(std::function<void()> cancelAndWait) { cancelAndWait_ = std::move(cancelAndWait); }

  std::unique_ptr<Hold> hold(const std::string& why) override;

  // The answer to a message of the window's that is the guard's: the session's end, or the
  // reason to be shown anew; nullopt for any other.
  std::optional<LRESULT> handle(UINT message, WPARAM wParam, LPARAM lParam);
  [[nodiscard]] bool jobRuns() const;

 private:
  class JobHold;
  void changed();
  void showReason();
  void release(const JobHold* hold);

  platform::StayAwake& inner_;
  ShutdownReasonCalls calls_;
  std::function<void()> cancelAndWait_;
  mutable std::mutex mutex_;
  HWND window_ = nullptr;
  std::vector<std::pair<const JobHold*, std::wstring>> running_;  // the holds, each with its reason
  bool shown_ = false;                                            // a reason is shown (window thread)
};

}  // namespace win32
