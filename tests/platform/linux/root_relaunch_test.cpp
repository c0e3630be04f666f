// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/root_relaunch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>

namespace linuxplatform {
namespace {

// The lookup owns its map, so the pointers it returns stay good while it lives. A name that is not
// in the map gives null, as getenv does, but one mapped to "" gives an empty string, so a test can
// tell unset from empty.
EnvironmentLookup environmentOf(std::map<std::string, std::string> values) {
  return [values = std::move(values)](const char* name) -> const char* {
    const auto it = values.find(name);
    return it == values.end() ? nullptr : it->second.c_str();
  };
}

// PATH, LD_PRELOAD and HOME are set below but must not show up in the command: only the display's
// variables are handed on, as NAME=value words for env. "a b" stays one element, since the command
// is an argument list and no shell splits it.
TEST(RootRelaunchTest, HandsTheSessionOnAndRunsOurselvesWithOurArguments) {
  const auto command = pkexecCommand("/opt/sektoro/sektoro", {"-x", "a b"},
                                     environmentOf({{"DISPLAY", ":0"},
                                                    {"XAUTHORITY", "/run/user/1000/xauth"},
                                                    {"WAYLAND_DISPLAY", "wayland-0"},
                                                    {"PATH", "/evil"},
                                                    {"LD_PRELOAD", "/evil.so"},
                                                    {"HOME", "/home/u"}}),
                                     "/usr/bin/sektoro");
  EXPECT_EQ(command,
            (std::vector<std::string>{"pkexec", "/usr/bin/env", "DISPLAY=:0", "XAUTHORITY=/run/user/1000/xauth",
                                      "WAYLAND_DISPLAY=wayland-0", "/opt/sektoro/sektoro", "-x", "a b"}));
}

// An empty XAUTHORITY counts as unset, so the path is built from HOME: /home/u becomes
// /home/u/.Xauthority. WAYLAND_DISPLAY is not set and gets no word at all, not an empty one.
TEST(RootRelaunchTest, X11WithoutXauthorityGetsTheUsersDefault) {
  const auto command = pkexecCommand(
      "/s", {}, environmentOf({{"DISPLAY", ":1"}, {"HOME", "/home/u"}, {"XAUTHORITY", ""}}), "/usr/bin/sektoro");
  EXPECT_EQ(command,
            (std::vector<std::string>{"pkexec", "/usr/bin/env", "DISPLAY=:1", "XAUTHORITY=/home/u/.Xauthority", "/s"}));
}

// pkexec picks the polkit action by the program's path: only the bare path matches Sektoro's, and
// through it pkexec lets no variable but the display's reach the root program.
TEST(RootRelaunchTest, TheInstalledProgramIsNamedToPkexecItself) {
  const auto environment = environmentOf(
      {{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"LD_PRELOAD", "/evil.so"}, {"HOME", "/home/u"}});
  // The first and last arguments are the same path here, which drops env and its words; with two
  // different paths, as in the tests above, they stay.
  EXPECT_EQ(pkexecCommand("/usr/bin/sektoro", {"a b"}, environment, "/usr/bin/sektoro"),
            (std::vector<std::string>{"pkexec", "/usr/bin/sektoro", "a b"}));
}

TEST(RootRelaunchTest, DefaultXauthorityOnlyForADisplayWithoutOne) {
  struct Case {
    std::map<std::string, std::string> environment;
    std::optional<std::string> expected;
  };
  // The default needs DISPLAY, a HOME and no XAUTHORITY. The first row has all three conditions,
  // and each later row breaks just one.
  const Case cases[] = {
      {{{"DISPLAY", ":0"}, {"HOME", "/home/u"}}, "/home/u/.Xauthority"},
      {{{"DISPLAY", ":0"}, {"HOME", "/home/u"}, {"XAUTHORITY", "/run/user/1000/xauth"}}, std::nullopt},
      {{{"WAYLAND_DISPLAY", "wayland-0"}, {"HOME", "/home/u"}}, std::nullopt},
      {{{"DISPLAY", ":0"}}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(defaultXauthority(environmentOf(c.environment)), c.expected) << c.environment.size();
  }
}

TEST(RootRelaunchTest, ReadsPkexecsStatus) {
  struct Case {
    std::optional<int> status;
    RootOutcome outcome;
    int exitCode;
  };
  // pkexec itself exits with 126 or 127 when it does not run the program, so these become a
  // refusal with exit code 1. Other statuses, such as 3, are the program's own and pass through
  // unchanged.
  const Case cases[] = {{0, RootOutcome::Ended, 0},
                        {3, RootOutcome::Ended, 3},
                        {126, RootOutcome::Refused, 1},
                        {127, RootOutcome::Refused, 1},
                        {std::nullopt, RootOutcome::Unavailable, 1}};
  for (const auto& c : cases) {
    const auto result = interpretPkexecStatus(c.status);
    EXPECT_EQ(result.outcome, c.outcome) << c.status.value_or(-1);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.status.value_or(-1);
    // A message is due exactly when the program did not run; one that ended with 3 gets none.
    EXPECT_EQ(result.message.empty(), c.outcome == RootOutcome::Ended) << c.status.value_or(-1);
  }
}

TEST(RootRelaunchTest, RootGoesOnWithoutRelaunching) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: without it ensureRoot would start pkexec";
  // A writable array, because argv holds char* and a string literal is const.
  char name[] = "sektoro";
  char* argv[] = {name, nullptr};
  EXPECT_EQ(ensureRoot(1, argv).outcome, RootOutcome::Proceed);
}

}  // namespace
}  // namespace linuxplatform
