// SPDX-License-Identifier: GPL-3.0-or-later
// The console's close button (or a logoff or shutdown, where they reach the handler): the system
// ends the process once the control handler returns, so the handler cancels the job and returns
// only once the program has stopped it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "platform/win32/win_console.h"

namespace wintest {
namespace {

TEST(ConsoleClose, TheHandlerCancelsTheJobAndWaitsForItToStop) {
  for (const DWORD event : {DWORD{CTRL_CLOSE_EVENT}, DWORD{CTRL_LOGOFF_EVENT}, DWORD{CTRL_SHUTDOWN_EVENT}}) {
    SCOPED_TRACE(event);
    std::optional<win32::WinConsole> console(std::in_place);
    std::atomic<bool> stored{false};
    // A job that sees the cancel between two chunks, then takes a while to close and store.
    std::thread job([&]() {
      while (!console->interrupted()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      stored.store(true);
      console.reset();  // the program's end
    });
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_TRUE(win32::consoleControl(event));
    EXPECT_TRUE(stored.load()) << "the handler returned while the job still ran";
    EXPECT_LT(std::chrono::steady_clock::now() - asked, win32::kCloseWait);
    job.join();
  }
}

TEST(ConsoleClose, CtrlCOnlyCancels) {
  const win32::WinConsole console;
  EXPECT_FALSE(console.interrupted());
  EXPECT_TRUE(win32::consoleControl(CTRL_C_EVENT));
  EXPECT_TRUE(console.interrupted());
}

}  // namespace
}  // namespace wintest
