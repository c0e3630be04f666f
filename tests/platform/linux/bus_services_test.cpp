// SPDX-License-Identifier: GPL-3.0-or-later
// The logind inhibitor lock and the desktop notification, each against a bus daemon of the test's
// own with the service played by the test: what is asked of the service, when the lock ends, and
// that a notice reaches a desktop user's bus from a program run as root for them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/linux/session/bus_connection.h"
#include "platform/linux/session/desktop_notifier.h"
#include "platform/linux/session/logind_stay_awake.h"
#include "support/private_bus.h"
#include "support/temp_dir.h"

namespace linuxplatform {
namespace {

using namespace std::chrono_literals;
using testsupport::FakeLogind;
using testsupport::FakeNotifications;
using testsupport::hungUp;
using testsupport::PrivateBus;
using testsupport::TempDir;

// The account nobody, as the user at the desktop.
DesktopUser nobody() { return {65534, 65534, "nobody", "/nonexistent", {}}; }

TEST(LogindStayAwakeTest, TakesABlockOfSleepAndIdleAndReleasesItWithTheHold) {
  if (!testsupport::canRunBus()) GTEST_SKIP() << "dbus-daemon and setpriv are needed for a bus of the test's own";
  const TempDir dir("sektoro-bus");
  const PrivateBus bus(dir.path().string(), std::nullopt);
  ASSERT_TRUE(bus.ready());
  FakeLogind logind(bus.address());
  ASSERT_TRUE(logind.serving());
  LogindStayAwake awake(bus.address());

  auto hold = awake.hold("Save Disk/Partition to Image is running");
  ASSERT_NE(hold, nullptr);
  const std::vector<FakeLogind::Call> calls = logind.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].what, "sleep:idle");
  EXPECT_EQ(calls[0].who, "Sektoro");
  EXPECT_EQ(calls[0].why, "Save Disk/Partition to Image is running");
  EXPECT_EQ(calls[0].mode, "block");
  // Copies on their way (the daemon's, the reply's) are gone well within this wait.
  EXPECT_FALSE(hungUp(calls[0].readEnd, 500ms)) << "the lock must hold while the hold lives";

  hold.reset();
  EXPECT_TRUE(hungUp(calls[0].readEnd, 5000ms)) << "the lock must end with the hold";
}

TEST(LogindStayAwakeTest, NoLogindOrNoBusGivesAnEmptyHoldAndNoError) {
  if (!testsupport::canRunBus()) GTEST_SKIP() << "dbus-daemon and setpriv are needed for a bus of the test's own";
  const TempDir dir("sektoro-bus");
  const PrivateBus bus(dir.path().string(), std::nullopt);
  ASSERT_TRUE(bus.ready());
  for (const std::string& address : {bus.address(), "unix:path=" + dir.file("no-such-bus")}) {
    SCOPED_TRACE(address);
    LogindStayAwake awake(address);
    EXPECT_NE(awake.hold("Erase Disc is running"), nullptr);
  }
}

struct NotifierCase {
  const char* name;
  bool busOfNobody;       // the session bus belongs to nobody (else to us)
  bool notifierAsNobody;  // the notifier is told to act as nobody
  bool arrives;
};

std::ostream& operator<<(std::ostream& out, const NotifierCase& c) { return out << c.name; }

class DesktopNotifierTest : public ::testing::TestWithParam<NotifierCase> {};

TEST_P(DesktopNotifierTest, NoticesReachTheDesktopUsersBusInOrder) {
  const NotifierCase& c = GetParam();
  if ((c.busOfNobody || c.notifierAsNobody) && geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  if (!testsupport::canRunBus()) GTEST_SKIP() << "dbus-daemon and setpriv are needed for a bus of the test's own";
  const TempDir dir("sektoro-bus");
  const std::optional<DesktopUser> owner = c.busOfNobody ? std::optional(nobody()) : std::nullopt;
  const PrivateBus bus(dir.path().string(), owner);
  ASSERT_TRUE(bus.ready());
  FakeNotifications service(bus.address(), owner);
  ASSERT_TRUE(service.serving());
  const uid_t before = geteuid();
  {
    DesktopNotifier notifier(SessionBus{bus.address(), c.notifierAsNobody ? std::optional(nobody()) : std::nullopt});
    notifier.jobEnded({"Save Disk/Partition to Image", "Completed successfully.", true});
    notifier.jobEnded({"Burn ISO Image to CD/DVD/BD", "Failed: The media is not writable.", false});
  }  // sent, or given up, before the notifier is gone
  // Only the notifier's own thread took the user's identity.
  EXPECT_EQ(geteuid(), before);

  const std::vector<FakeNotifications::Shown> shown = service.shown();
  if (!c.arrives) {
    EXPECT_TRUE(shown.empty());
    return;
  }
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].app, "Sektoro");
  EXPECT_EQ(shown[0].icon, "sektoro");
  EXPECT_EQ(shown[0].desktopEntry, "org.sektoro.Sektoro");
  EXPECT_EQ(shown[0].summary, "Save Disk/Partition to Image");
  EXPECT_EQ(shown[0].body, "Completed successfully.");
  EXPECT_EQ(shown[0].urgency, 1);
  EXPECT_EQ(shown[1].summary, "Burn ISO Image to CD/DVD/BD");
  EXPECT_EQ(shown[1].body, "Failed: The media is not writable.");
  EXPECT_EQ(shown[1].urgency, 2);  // a failure stays until it is seen
}

INSTANTIATE_TEST_SUITE_P(Buses, DesktopNotifierTest,
                         ::testing::Values(NotifierCase{"OurOwnSessionBus", false, false, true},
                                           NotifierCase{"RootForADesktopUser", true, true, true},
                                           NotifierCase{"RootNotActingAsTheUserIsRefused", true, false, false}),
                         [](const ::testing::TestParamInfo<NotifierCase>& p) { return std::string(p.param.name); });

TEST(DesktopNotifierTest, NoSessionBusOrNoServiceIsSilentlyNothing) {
  if (!testsupport::canRunBus()) GTEST_SKIP() << "dbus-daemon and setpriv are needed for a bus of the test's own";
  const TempDir dir("sektoro-bus");
  const PrivateBus bus(dir.path().string(), std::nullopt);
  ASSERT_TRUE(bus.ready());
  for (const std::optional<SessionBus>& target :
       {std::optional<SessionBus>(), std::optional(SessionBus{bus.address(), std::nullopt}),
        std::optional(SessionBus{"unix:path=" + dir.file("no-such-bus"), std::nullopt})}) {
    DesktopNotifier notifier(target);
    notifier.jobEnded({"Erase Disc", "Completed successfully.", true});
  }
  EXPECT_FALSE(sendNotification(bus.address(), {"Erase Disc", "Completed successfully.", true}));
}

// The variables a session bus is found by, set for one test and put back after it.
class Environment {
 public:
  using Values = std::vector<std::pair<const char*, const char*>>;
  explicit Environment(const Values& values) {
    for (const char* name : {"PKEXEC_UID", "SUDO_UID", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"}) {
      const char* old = std::getenv(name);
      saved_.push_back({name, old != nullptr ? std::optional<std::string>(old) : std::nullopt});
      unsetenv(name);
    }
    for (const auto& [name, value] : values) setenv(name, value, 1);
  }
  ~Environment() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name, value->c_str(), 1);
      } else {
        unsetenv(name);
      }
    }
  }
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(DesktopSessionBusTest, TheDesktopUsersBusWhenRunAsRootForThemElseOurOwn) {
  // Root for nobody takes no address from the environment: "unixexec:" would run a program.
  const bool root = geteuid() == 0;
  {
    const Environment env(Environment::Values{{"DBUS_SESSION_BUS_ADDRESS", "unixexec:path=/bin/sh"}});
    EXPECT_EQ(desktopSessionBus().has_value(), !root);
  }
  {
    const Environment env(Environment::Values{{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/tmp/elsewhere"}});
    const auto found = desktopSessionBus();
    ASSERT_EQ(found.has_value(), !root);
    if (found) {
      EXPECT_EQ(found->address, "unix:path=/tmp/elsewhere");
      EXPECT_FALSE(found->user);
    }
  }
  {
    const Environment env(Environment::Values{{"XDG_RUNTIME_DIR", "/run/user/1000"}});
    const auto found = desktopSessionBus();
    ASSERT_EQ(found.has_value(), !root);
    if (found) {
      EXPECT_EQ(found->address, "unix:path=/run/user/1000/bus");
    }
  }
  {
    const Environment env(Environment::Values{});
    EXPECT_FALSE(desktopSessionBus());
  }
  if (geteuid() == 0) {
    // pkexec hands on neither our session's address nor its runtime folder: the user's own bus.
    const Environment env(
        Environment::Values{{"PKEXEC_UID", "65534"}, {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/root/bus"}});
    const auto found = desktopSessionBus();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->address, "unix:path=/run/user/65534/bus");
    ASSERT_TRUE(found->user);
    EXPECT_EQ(found->user->uid, 65534u);
  }
}

}  // namespace
}  // namespace linuxplatform
