// SPDX-License-Identifier: GPL-3.0-or-later
// The end of the Windows session while a job runs: the end is asked to wait with the job's name
// shown, and when it comes all the same the job is cancelled and has stopped before the answer.
// The console program's hidden window and the main window's view both take the messages.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/session_end_guard.h"
#include "platform/win32/session_end_window.h"
#include "platform/win32/view_fixture.h"
#include "platform/win32/win_console.h"

namespace wintest {
namespace {

struct NoStayAwake final : platform::StayAwake {
  struct Held final : Hold {};
  std::unique_ptr<Hold> hold(const std::string&) override { return std::make_unique<Held>(); }
};

// The reasons shown and taken back, in order ("+reason", "-"), each on the thread it came on.
struct ReasonLog {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::wstring> calls;
  std::vector<DWORD> threads;

  win32::ShutdownReasonCalls seam() {
    return {[this](HWND, const wchar_t* why) { return add(L"+" + std::wstring(why)); },
            [this](HWND) { return add(L"-"); }};
  }
  BOOL add(std::wstring call) {
    {
      const std::lock_guard lock(mutex);
      calls.push_back(std::move(call));
      threads.push_back(GetCurrentThreadId());
    }
    changed.notify_all();
    return TRUE;
  }
  // Waits for the window's thread to come to the reason (posted to it), bounded for a failure.
  bool waitFor(std::size_t count) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(10), [&]() { return calls.size() >= count; });
  }
};

TEST(SessionEnd, TheConsoleProgramsHiddenWindowHoldsTheSessionAndStopsTheJobBeforeItEnds) {
  NoStayAwake awake;
  ReasonLog reasons;
  win32::SessionEndGuard guard(awake, reasons.seam());
  guard.onSessionEnd([]() { win32::consoleControl(CTRL_CLOSE_EVENT); });
  const win32::SessionEndWindow hidden(guard);
  ASSERT_NE(hidden.window(), nullptr);
  const HWND window = hidden.window();
  std::optional<win32::WinConsole> console(std::in_place);

  EXPECT_EQ(SendMessageW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE) << "no job: the session may end";
  std::unique_ptr<platform::StayAwake::Hold> job = guard.hold("Save Image to Disk/Partition is running");
  ASSERT_TRUE(reasons.waitFor(1));
  EXPECT_EQ(reasons.calls[0], L"+Save Image to Disk/Partition is running");
  EXPECT_EQ(reasons.threads[0], GetWindowThreadProcessId(window, nullptr)) << "the window's own thread";
  for (const LPARAM why : {LPARAM{0}, LPARAM{ENDSESSION_LOGOFF}}) {
    EXPECT_EQ(SendMessageW(window, WM_QUERYENDSESSION, 0, why), FALSE) << why;
  }
  // Another program refused the end: nothing is cancelled.
  SendMessageW(window, WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
  EXPECT_FALSE(console->interrupted());

  // The user ends the session all the same. The job sees the cancel between two chunks, takes a
  // while to store what it wrote, lets go of its hold and the program ends.
  std::atomic<bool> stored{false};
  std::thread worker([&]() {
    while (!console->interrupted()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stored.store(true);
    job.reset();
    console.reset();
  });
  SendMessageW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
  EXPECT_TRUE(stored.load()) << "the answer came while the job still ran";
  worker.join();
  ASSERT_TRUE(reasons.waitFor(2));
  EXPECT_EQ(reasons.calls[1], L"-");
  EXPECT_EQ(SendMessageW(window, WM_QUERYENDSESSION, 0, 0), TRUE);
}

class SessionEndView : public ViewFixture {};

TEST_F(SessionEndView, TheMainWindowAnswersForTheRunningJob) {
  NoStayAwake awake;
  ReasonLog reasons;
  win32::SessionEndGuard guard(awake, reasons.seam());
  int cancels = 0;
  guard.onSessionEnd([&cancels]() { ++cancels; });
  guard.attach(view->window());
  view->systemMessages = [&guard](UINT m, WPARAM w, LPARAM l) { return guard.handle(m, w, l); };

  auto job = guard.hold("Burn ISO Image to CD/DVD/BD is running");
  EXPECT_EQ(SendMessageW(view->window(), WM_QUERYENDSESSION, 0, 0), FALSE);
  SendMessageW(view->window(), WM_ENDSESSION, TRUE, 0);
  EXPECT_EQ(cancels, 1);
  // The reason is shown once the window's thread serves its queue.
  MSG message{};
  while (reasons.calls.empty() && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  EXPECT_EQ(reasons.calls, std::vector<std::wstring>{L"+Burn ISO Image to CD/DVD/BD is running"});
  job.reset();
  EXPECT_EQ(SendMessageW(view->window(), WM_QUERYENDSESSION, 0, 0), TRUE);
  SendMessageW(view->window(), WM_ENDSESSION, TRUE, 0);
  EXPECT_EQ(cancels, 1) << "no job: nothing to cancel";
  guard.attach(nullptr);
  view->systemMessages = nullptr;
}

}  // namespace
}  // namespace wintest
