// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/session/window_start.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using linuxplatform::DeviceAccess;
using linuxplatform::windowStart;

const std::vector<std::string> kPlanted{"sektoro",   "-platform", "xcb", "-platformpluginpath",
                                        "/tmp/evil", "-style",    "x"};

// As root the user's arguments never reach Qt: a plugin path or platform would be loaded by root.
TEST(WindowStart, AsRootQtIsGivenOnlyTheProgramsName) {
  const auto start = windowStart(kPlanted, DeviceAccess::Root);
  EXPECT_TRUE(start.proceed);
  EXPECT_EQ(start.qtArguments, std::vector<std::string>{"sektoro"});
}

// As the user the arguments are the user's own business (a platform of their choice included).
TEST(WindowStart, AsTheUserWithUdisksQtIsGivenTheUsersArguments) {
  const auto start = windowStart(kPlanted, DeviceAccess::Udisks);
  EXPECT_TRUE(start.proceed);
  EXPECT_EQ(start.qtArguments, kPlanted);
}

TEST(WindowStart, WithoutUdisksTheWindowSaysInOneBoxWhatItNeedsAndDoesNotStart) {
  const auto start = windowStart(kPlanted, DeviceAccess::UserAlone);
  EXPECT_FALSE(start.proceed);
  EXPECT_EQ(start.qtArguments, std::vector<std::string>{"sektoro"});
  EXPECT_NE(start.message.find("udisks2"), std::string::npos) << start.message;
  EXPECT_NE(start.message.find("sudo sektoro"), std::string::npos) << start.message;
}

TEST(WindowStart, AnEmptyArgumentVectorGivesQtNothingToReadPastItsEnd) {
  EXPECT_TRUE(windowStart({}, DeviceAccess::Root).qtArguments.empty());
}

}  // namespace
