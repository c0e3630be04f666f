// SPDX-License-Identifier: GPL-3.0-or-later
// The machine kept awake during a job, the taskbar button's progress and its flash at the end.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "platform/vcl/vcl.h"
#include "platform/win32/view/taskbar_progress.h"
#include "platform/win32/win_done_signal.h"
#include "platform/win32/win_stay_awake.h"

namespace {

struct StateCall {
  EXECUTION_STATE flags;
  std::thread::id thread;
};

TEST(WinStayAwake, EachHoldAsksOnAThreadOfItsOwnAndTakesItBackThere) {
  std::mutex mutex;
  std::vector<StateCall> calls;
  win32::WinStayAwake awake([&](EXECUTION_STATE flags) {
    const std::lock_guard lock(mutex);
    calls.push_back({flags, std::this_thread::get_id()});
    return static_cast<EXECUTION_STATE>(ES_CONTINUOUS);
  });
  auto first = awake.hold("Save Disk/Partition to Image is running");
  auto second = awake.hold("Erase Disc is running");
  first.reset();  // the other still holds: its request is its own thread's
  second.reset();

  ASSERT_EQ(calls.size(), 4u);
  std::vector<std::thread::id> threads;
  for (const std::thread::id thread : {calls[0].thread, calls[1].thread, calls[2].thread, calls[3].thread}) {
    EXPECT_NE(thread, std::this_thread::get_id());
    std::vector<EXECUTION_STATE> own;
    for (const StateCall& c : calls) {
      if (c.thread == thread) own.push_back(c.flags);
    }
    EXPECT_EQ(own, (std::vector<EXECUTION_STATE>{ES_CONTINUOUS | ES_SYSTEM_REQUIRED, ES_CONTINUOUS}));
  }
}

TEST(WinStayAwake, TheSystemsOwnCallTakesAndReleases) {
  win32::WinStayAwake awake;
  auto hold = awake.hold("Burn ISO Image to CD/DVD/BD is running");
  EXPECT_NE(hold, nullptr);
  hold.reset();
}

TEST(TaskbarProgress, TheButtonShowsWhatTheBarShows) {
  struct Case {
    int min, max, position;
    vcl::TProgressBarStyle style;
    win32::TaskbarState state;
  };
  const auto normal = vcl::TProgressBarStyle::pbstNormal;
  for (const Case& c : {
           Case{0, 100, 0, normal, {TBPF_NOPROGRESS, 0, 0}},                                  // at rest
           Case{0, 200, 80, normal, {TBPF_NORMAL, 80, 200}},                                  // a copy under way
           Case{0, 200, 200, normal, {TBPF_NORMAL, 200, 200}},                                // at its end
           Case{10, 110, 30, normal, {TBPF_NORMAL, 20, 100}},                                 // a range not from 0
           Case{0, 100, 150, normal, {TBPF_NORMAL, 100, 100}},                                // never past the end
           Case{0, 0, 0, normal, {TBPF_NOPROGRESS, 0, 0}},                                    // no range
           Case{0, 100, 0, vcl::TProgressBarStyle::pbstMarquee, {TBPF_INDETERMINATE, 0, 0}},  // burn, erase
       }) {
    vcl::TProgressBar bar(nullptr, "bar");
    bar.Min = c.min;
    bar.Max = c.max;
    bar.Position = c.position;
    bar.Style = c.style;
    EXPECT_EQ(win32::taskbarStateOf(bar), c.state) << c.min << ".." << c.max << " at " << c.position;
  }
}

// Whatever the system offers (Wine may have no taskbar list), following a job's bar and flashing
// at its end must not fail.
TEST(TaskbarProgress, AJobOnAWindowsButtonAndItsFlash) {
  const HWND window = CreateWindowExW(0, L"STATIC", L"Sektoro", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                                      GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  ShowWindow(window, SW_SHOW);
  vcl::TProgressBar bar(nullptr, "bar");
  {
    const win32::TaskbarProgress taskbar(window, bar);
    // Nothing is shown before the shell says the button exists; then the bar as it is.
    bar.Max = 300;
    bar.Position = 40;
    EXPECT_FALSE(taskbar.available());
    SendMessageW(window, win32::taskbarButtonCreatedMessage(), 0, 0);
    bool listed = false;
    IUnknown* probe = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                   reinterpret_cast<void**>(&probe)))) {
      listed = true;
      probe->Release();
    }
    EXPECT_EQ(taskbar.available(), listed) << "a system with a taskbar list shows the bar once the button exists";
    for (int position : {80, 160, 300, 0}) bar.Position = position;
    bar.Style = vcl::TProgressBarStyle::pbstMarquee;
    bar.Style = vcl::TProgressBarStyle::pbstNormal;
  }
  win32::WinDoneSignal signal;
  signal.jobEnded({"Save Disk/Partition to Image", "Completed successfully.", true});  // no window yet
  signal.setWindow(window);
  signal.jobEnded({"Save Disk/Partition to Image", "Completed successfully.", true});
  DestroyWindow(window);
  signal.jobEnded({"Erase Disc", "Cancelled.", false});  // the window has gone
  bar.Position = 10;                                     // followed by nothing any more
}

}  // namespace
