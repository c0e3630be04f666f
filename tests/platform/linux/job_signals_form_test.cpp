// SPDX-License-Identifier: GPL-3.0-or-later
// A real save of a loop device through the main window on the Linux ports: logind's inhibitor
// lock is held while it runs and released at its end, and its end is notified while the window
// is not active. logind and the notification service are played on a bus of the test's own.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "linux_form_fixture.h"
#include "platform/linux/session/desktop_notifier.h"
#include "platform/linux/session/logind_stay_awake.h"
#include "support/private_bus.h"
#include "support/run_gate.h"
#include "support/temp_dir.h"

namespace linuxtests {
namespace {

using namespace std::chrono_literals;

// The buses outlive the window, which the fixture's TearDown takes down.
class JobSignalsFormTest : public LinuxFormTest {
 protected:
  testsupport::TempDir busDir{"sektoro-bus"};
  testsupport::PrivateBus bus{busDir.path().string(), std::nullopt};
  testsupport::FakeLogind logind{bus.address()};
  testsupport::FakeNotifications desktop{bus.address(), std::nullopt};
  linuxplatform::LogindStayAwake awake{bus.address()};
  linuxplatform::DesktopNotifier notifier{linuxplatform::SessionBus{bus.address(), std::nullopt}};
};

TEST_F(JobSignalsFormTest, ASaveHoldsTheInhibitorLockWhileItRunsAndNotifiesItsEnd) {
  if (!testsupport::canRunBus()) GTEST_SKIP() << "dbus-daemon and setpriv are needed for a bus of the test's own";
  ASSERT_TRUE(bus.ready());
  ASSERT_TRUE(logind.serving() && desktop.serving());
  stayAwake = &awake;
  doneSignal = &notifier;

  testsupport::LoopDevice& loop = makeLoop(8ull << 20);
  loop.fillPattern(3);
  createAndShow();
  ASSERT_TRUE(pickDisk(form->drive0, loop)) << loop.name() << " is not among the rows";
  const std::string chosen = loop.folder() + "/saved";
  dialogs.fileAnswers.push_back(chosen);
  form->saveas0.Click();
  ASSERT_TRUE(form->start0.Enabled.get());
  form->Active = false;  // the user works elsewhere
  {
    testsupport::RunGate gate(form->thread0);
    form->start0.Click();
    ASSERT_TRUE(testsupport::serveUntil(application, [&gate]() { return gate.calls() >= 1; }));
    const auto calls = logind.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].why, "Save Disk/Partition to Image is running");
    EXPECT_FALSE(testsupport::hungUp(calls[0].readEnd, 500ms)) << "the lock must hold during the job";
    gate.open();
    waitForJobEnd();
  }
  EXPECT_TRUE(testsupport::hungUp(logind.calls()[0].readEnd, 5000ms)) << "the lock must end with the job";
  EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Clone process completed successfully."});
  for (int i = 0; i < 500 && desktop.shown().empty(); ++i) std::this_thread::sleep_for(10ms);
  const auto shown = desktop.shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].summary, "Save Disk/Partition to Image");
  EXPECT_EQ(shown[0].body, "Completed successfully.");
}

}  // namespace
}  // namespace linuxtests
