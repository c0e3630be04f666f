// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/session_end_guard.h"

#include <algorithm>
#include <utility>

#include "platform/win32/text.h"

namespace win32 {

namespace {

// Asks the window's thread to show the reason as it stands: the calls work only there.
constexpr UINT kReasonChanged = WM_APP + 0x53;

}  // namespace

class SessionEndGuard::JobHold final : public platform::StayAwake::Hold {
 public:
  JobHold(SessionEndGuard& guard, std::unique_ptr<Hold> inner) : guard_(guard), inner_(std::move(inner)) {}
  ~JobHold() override { guard_.release(this); }
  JobHold(const JobHold&) = delete;
  JobHold& operator=(const JobHold&) = delete;

 private:
  SessionEndGuard& guard_;
  std::unique_ptr<Hold> inner_;
};

SessionEndGuard::SessionEndGuard(platform::StayAwake& inner, ShutdownReasonCalls calls)
    : inner_(inner), calls_(std::move(calls)) {}

void SessionEndGuard::attach(HWND window) {
  {
    const std::lock_guard lock(mutex_);
    window_ = window;
  }
  if (window == nullptr) {
    shown_ = false;
    return;
  }
  showReason();
}

std::unique_ptr<platform::StayAwake::Hold> SessionEndGuard::hold(const std::string& why) {
  auto held = std::make_unique<JobHold>(*this, inner_.hold(why));
  {
    const std::lock_guard lock(mutex_);
    running_.emplace_back(held.get(), widen(why));
  }
  changed();
  return held;
}

void SessionEndGuard::release(const JobHold* hold) {
  {
    const std::lock_guard lock(mutex_);
    running_.erase(std::remove_if(running_.begin(), running_.end(), [hold](const auto& r) { return r.first == hold; }),
                   running_.end());
  }
  changed();
}

bool SessionEndGuard::jobRuns() const {
  const std::lock_guard lock(mutex_);
  return !running_.empty();
}

void SessionEndGuard::changed() {
  HWND window = nullptr;
  {
    const std::lock_guard lock(mutex_);
    window = window_;
  }
  // Shown by the window's thread when it comes to it; never waited for, so a job's thread cannot
  // hang on a window thread that waits for the job. The session's end is answered from the holds
  // themselves, not from what is shown.
  if (window != nullptr) PostMessageW(window, kReasonChanged, 0, 0);
}

void SessionEndGuard::showReason() {
  HWND window = nullptr;
  std::wstring reason;
  {
    const std::lock_guard lock(mutex_);
    window = window_;
    if (!running_.empty()) reason = running_.back().second;
  }
  if (window == nullptr) return;
  if (!reason.empty()) {
    shown_ = calls_.create(window, reason.c_str()) != FALSE;
  } else if (shown_) {
    calls_.destroy(window);
    shown_ = false;
  }
}

std::optional<LRESULT> SessionEndGuard::handle(UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case kReasonChanged:
      showReason();
      return 0;
    case WM_QUERYENDSESSION:
      // No: the job would be cut off mid-write. The system shows the reason, and the user may
      // still end the session, which then comes as WM_ENDSESSION.
      return jobRuns() ? FALSE : TRUE;
    case WM_ENDSESSION:
      // The session ends whatever was answered: once this returns, the process may be ended at
      // any moment, so the job stops and stores or gives up its data before.
      if (wParam != FALSE && jobRuns() && cancelAndWait_) cancelAndWait_();
      return 0;
    default:
      return std::nullopt;
  }
}

}  // namespace win32
