#include "platform/linux/root_relaunch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>

namespace linuxplatform {
namespace {

EnvironmentLookup environmentOf(std::map<std::string, std::string> values) {
  return [values = std::move(values)](const char* name) -> const char* {
    const auto it = values.find(name);
    return it == values.end() ? nullptr : it->second.c_str();
  };
}

TEST(RootRelaunchTest, HandsTheSessionOnAndRunsOurselvesWithOurArguments) {
  const auto command = pkexecCommand("/opt/sektoro/sektoro", {"-x", "a b"},
                                     environmentOf({{"DISPLAY", ":0"},
                                                    {"XAUTHORITY", "/run/user/1000/xauth"},
                                                    {"WAYLAND_DISPLAY", "wayland-0"},
                                                    {"PATH", "/evil"},
                                                    {"LD_PRELOAD", "/evil.so"},
                                                    {"HOME", "/home/u"}}));
  EXPECT_EQ(command,
            (std::vector<std::string>{"pkexec", "/usr/bin/env", "DISPLAY=:0", "XAUTHORITY=/run/user/1000/xauth",
                                      "WAYLAND_DISPLAY=wayland-0", "/opt/sektoro/sektoro", "-x", "a b"}));
}

TEST(RootRelaunchTest, X11WithoutXauthorityGetsTheUsersDefault) {
  const auto command =
      pkexecCommand("/s", {}, environmentOf({{"DISPLAY", ":1"}, {"HOME", "/home/u"}, {"XAUTHORITY", ""}}));
  EXPECT_EQ(command,
            (std::vector<std::string>{"pkexec", "/usr/bin/env", "DISPLAY=:1", "XAUTHORITY=/home/u/.Xauthority", "/s"}));
}

TEST(RootRelaunchTest, ReadsPkexecsStatus) {
  struct Case {
    std::optional<int> status;
    RootOutcome outcome;
    int exitCode;
  };
  const Case cases[] = {{0, RootOutcome::Ended, 0},
                        {3, RootOutcome::Ended, 3},
                        {126, RootOutcome::Refused, 1},
                        {127, RootOutcome::Refused, 1},
                        {std::nullopt, RootOutcome::Unavailable, 1}};
  for (const auto& c : cases) {
    const auto result = interpretPkexecStatus(c.status);
    EXPECT_EQ(result.outcome, c.outcome) << c.status.value_or(-1);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.status.value_or(-1);
    EXPECT_EQ(result.message.empty(), c.outcome == RootOutcome::Ended) << c.status.value_or(-1);
  }
}

TEST(RootRelaunchTest, RootGoesOnWithoutRelaunching) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: without it ensureRoot would start pkexec";
  char name[] = "sektoro";
  char* argv[] = {name, nullptr};
  EXPECT_EQ(ensureRoot(1, argv).outcome, RootOutcome::Proceed);
}

}  // namespace
}  // namespace linuxplatform
