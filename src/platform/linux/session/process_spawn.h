// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Starting other programs with an argument vector, never through a shell.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace linuxplatform {

// The desktop user to run a program as, when this process runs as root on their behalf.
struct DesktopUser {
  uid_t uid = 0;
  gid_t gid = 0;
  std::string name;
  std::string home;
  std::vector<gid_t> groups;
};

// The user who started us through pkexec (PKEXEC_UID) or sudo (SUDO_UID) while we run as root;
// nothing when we are not root or nobody else asked for us.
std::optional<DesktopUser> invokingDesktopUser();

// Starts argv[0], looked up in PATH, with argv, and does not wait for it to end (nor leaves a
// zombie behind). With a user, the program runs with that user's identity and home. Returns
// whether the program could be started.
bool spawnDetached(const std::vector<std::string>& argv, const std::optional<DesktopUser>& runAs);

// Runs argv[0], looked up in PATH, with argv and waits for it. Returns its exit status, or
// nothing when it could not be started or did not exit normally.
std::optional<int> runAndWait(const std::vector<std::string>& argv);

// Whether an executable of that name is found in PATH.
bool findInPath(const std::string& program);

}  // namespace linuxplatform
