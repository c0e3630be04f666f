// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Raw disks need root: started without it, the program starts itself again through pkexec, which
// asks the desktop user to authenticate, and ends with the elevated copy's status.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace linuxplatform {

enum class RootOutcome {
  Proceed,      // we are root: go on
  Ended,        // the elevated copy ran and ended: exit with exitCode
  Refused,      // authentication was dismissed or failed: say so (message) and end
  Unavailable,  // pkexec is not there: say so (message) and end
};

struct RootRelaunch {
  RootOutcome outcome = RootOutcome::Proceed;
  int exitCode = 0;
  std::string message;  // for Refused and Unavailable: the text of the message box
};

using EnvironmentLookup = std::function<const char*(const char* name)>;

// The installed program is named to pkexec itself: Sektoro's polkit action matches its path, so the
// prompt names Sektoro and pkexec keeps DISPLAY and XAUTHORITY for it (and no other variable).
// pkexec clears the environment of any other copy (a build tree's): there the desktop session's
// variables are handed on through env so the elevated copy can open its window on the same display.
std::vector<std::string> pkexecCommand(const std::string& self, const std::vector<std::string>& args,
                                       const EnvironmentLookup& environment, const std::string& installedProgram);

// X11 falls back to ~/.Xauthority, which root's home does not have: the user's own file, when the
// session has a display and names no authority file.
std::optional<std::string> defaultXauthority(const EnvironmentLookup& environment);

// What pkexec's exit status means: 126 dismissed, 127 not authorized or failed, else the
// program's own status. Nothing: pkexec could not be run at all.
RootRelaunch interpretPkexecStatus(std::optional<int> status);

// For the program's entry: Proceed when root, else relaunch through pkexec and wait.
RootRelaunch ensureRoot(int argc, char** argv);

}  // namespace linuxplatform
