// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/root_relaunch.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/linux/process_spawn.h"
#include "sektoro_install_paths.h"

namespace linuxplatform {

namespace {

// Makes sure the program runs as root, starting it again through pkexec when it does not.
// ensureRoot() finds the program's own path, builds the command, waits for it to end and turns its
// exit status into an outcome for the caller. How the desktop session's variables reach the new
// process depends on whether this is the installed program or a copy elsewhere.
constexpr const char* kNeedsRoot = "Sektoro reads and writes disks directly, which needs root rights.";

// pkexec gives the program it starts a minimal environment, so a copy that is not installed gets
// these as arguments to env.
constexpr const char* kSessionVariables[] = {"DISPLAY",          "XAUTHORITY",
                                             "WAYLAND_DISPLAY",  "XDG_RUNTIME_DIR",
                                             "XDG_SESSION_TYPE", "DBUS_SESSION_BUS_ADDRESS",
                                             "QT_QPA_PLATFORM",  "LANG",
                                             "LC_ALL",           "LANGUAGE"};

// Empty when the link cannot be read; ensureRoot() then reports root rights as unavailable.
std::string ownExecutable() {
  std::error_code error;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : path.string();
}

}  // namespace

// Gives a value only when XAUTHORITY is unset or empty and both DISPLAY and HOME are filled:
// DISPLAY=:0 with HOME=/home/user gives "/home/user/.Xauthority". Whether that file exists is not
// checked.
std::optional<std::string> defaultXauthority(const EnvironmentLookup& environment) {
  const char* xauthority = environment("XAUTHORITY");
  const char* display = environment("DISPLAY");
  const char* home = environment("HOME");
  if (xauthority != nullptr && *xauthority != '\0') return std::nullopt;
  if (display == nullptr || *display == '\0' || home == nullptr || *home == '\0') return std::nullopt;
  return std::string(home) + "/.Xauthority";
}

std::vector<std::string> pkexecCommand(const std::string& self, const std::vector<std::string>& args,
                                       const EnvironmentLookup& environment, const std::string& installedProgram) {
  std::vector<std::string> command{"pkexec"};
  // The installed program is named to pkexec directly. Another copy runs through env, as in:
  // pkexec /usr/bin/env DISPLAY=:0 /tmp/program args.
  if (self != installedProgram) {
    command.emplace_back("/usr/bin/env");
    for (const char* name : kSessionVariables) {
      const char* value = environment(name);
      // Skipping empty values also keeps XAUTHORITY from being given twice, since the default
      // below applies only when it is unset or empty.
      if (value == nullptr || *value == '\0') continue;
      command.push_back(std::string(name) + "=" + value);
    }
    if (const auto xauthority = defaultXauthority(environment)) command.push_back("XAUTHORITY=" + *xauthority);
  }
  // Must follow the assignments: env takes the first argument without "=" as the program to run.
  command.push_back(self);
  command.insert(command.end(), args.begin(), args.end());
  return command;
}

RootRelaunch interpretPkexecStatus(std::optional<int> status) {
  if (!status) {
    return {
        RootOutcome::Unavailable, 1,
        std::string(kNeedsRoot) + " pkexec, which asks for them, could not be started. Please start Sektoro as root."};
  }
  // pkexec itself exits with 126 when the authentication dialog is dismissed and with 127 when
  // authorization is not obtained.
  if (*status == 126) {
    return {RootOutcome::Refused, 1, std::string(kNeedsRoot) + " The authentication was cancelled."};
  }
  if (*status == 127) {
    return {RootOutcome::Refused, 1, std::string(kNeedsRoot) + " They were not granted."};
  }
  // Any other status is the relaunched program's own and is passed on unchanged, so 3 there
  // becomes 3 here.
  return {RootOutcome::Ended, *status, {}};
}

RootRelaunch ensureRoot(int argc, char** argv) {
  if (geteuid() == 0) return {RootOutcome::Proceed, 0, {}};
  const std::string self = ownExecutable();
  if (!findInPath("pkexec") || self.empty()) return interpretPkexecStatus(std::nullopt);
  std::vector<std::string> args;
  // argv[0] is left out because the command names the program by its resolved path.
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  const EnvironmentLookup environment = [](const char* name) -> const char* { return std::getenv(name); };
  if (self == SEKTORO_INSTALLED_PROGRAM) {
    // pkexec hands XAUTHORITY on from its own environment.
    if (const auto xauthority = defaultXauthority(environment)) setenv("XAUTHORITY", xauthority->c_str(), 1);
  }
  return interpretPkexecStatus(runAndWait(pkexecCommand(self, args, environment, SEKTORO_INSTALLED_PROGRAM)));
}

}  // namespace linuxplatform
