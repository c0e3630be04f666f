// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/session/process_spawn.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

extern char** environ;

namespace linuxplatform {

namespace {

// argv as exec wants it; the strings stay owned by the caller.
std::vector<char*> cArgs(const std::vector<std::string>& args) {
  std::vector<char*> out;
  out.reserve(args.size() + 1);
  for (const auto& a : args) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

std::optional<uid_t> uidFromEnvironment() {
  for (const char* name : {"PKEXEC_UID", "SUDO_UID"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    char* end = nullptr;
    errno = 0;
    const unsigned long uid = std::strtoul(value, &end, 10);
    if (errno == 0 && end != nullptr && *end == '\0' && uid != 0) return static_cast<uid_t>(uid);
  }
  return std::nullopt;
}

// The environment for the program: ours, with the user's name and home when it runs as them.
std::vector<std::string> environmentFor(const std::optional<DesktopUser>& user) {
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const std::string_view entry(*e);
    if (user && (entry.starts_with("HOME=") || entry.starts_with("USER=") || entry.starts_with("LOGNAME="))) continue;
    env.emplace_back(entry);
  }
  if (user) {
    env.push_back("HOME=" + user->home);
    env.push_back("USER=" + user->name);
    env.push_back("LOGNAME=" + user->name);
  }
  return env;
}

}  // namespace

std::optional<DesktopUser> invokingDesktopUser() {
  if (geteuid() != 0) return std::nullopt;
  const auto uid = uidFromEnvironment();
  if (!uid) return std::nullopt;
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (getpwuid_r(*uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return std::nullopt;
  DesktopUser user{found->pw_uid, found->pw_gid, found->pw_name, found->pw_dir, {}};
  int count = 64;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  if (getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0) {
    groups.resize(static_cast<std::size_t>(count));
    if (getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0) count = 0;
  }
  groups.resize(static_cast<std::size_t>(count));
  user.groups = std::move(groups);
  return user;
}

bool spawnDetached(const std::vector<std::string>& argv, const std::optional<DesktopUser>& runAs) {
  if (argv.empty()) return false;
  // Everything the children need is made before fork: after it only async-signal-safe calls.
  const auto args = cArgs(argv);
  const auto envStrings = environmentFor(runAs);
  const auto env = cArgs(envStrings);
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return false;

  const pid_t child = fork();
  if (child < 0) {
    close(report[0]);
    close(report[1]);
    return false;
  }
  if (child == 0) {
    // The middle process ends at once, so the program is adopted by init and reaped there.
    setsid();
    // Nothing of ours reaches the program: not a device, a drive or a socket held open (some,
    // like libburn's drive, are not closed on exec). The report pipe closes on exec by itself.
    if (report[1] > 3) ::close_range(3, static_cast<unsigned>(report[1]) - 1, 0);
    ::close_range(static_cast<unsigned>(report[1]) + 1, ~0U, 0);
    const pid_t grandchild = fork();
    if (grandchild != 0) _exit(grandchild < 0 ? 1 : 0);
    if (runAs) {
      const bool dropped = setgroups(runAs->groups.size(), runAs->groups.data()) == 0 && setgid(runAs->gid) == 0 &&
                           setuid(runAs->uid) == 0;
      if (!dropped) {
        const int error = errno;
        (void)!write(report[1], &error, sizeof error);
        _exit(127);
      }
      if (chdir(runAs->home.c_str()) != 0) {
        // Staying in our folder is harmless.
      }
    }
    execvpe(args[0], args.data(), env.data());
    const int error = errno;
    (void)!write(report[1], &error, sizeof error);
    _exit(127);
  }
  close(report[1]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // The pipe closes on a successful exec; an error number arrives when it failed.
  int error = 0;
  ssize_t got = 0;
  do {
    got = read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && got == 0;
}

std::optional<int> runAndWait(const std::vector<std::string>& argv) {
  if (argv.empty()) return std::nullopt;
  const auto args = cArgs(argv);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return std::nullopt;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  if (!WIFEXITED(status)) return std::nullopt;
  return WEXITSTATUS(status);
}

bool findInPath(const std::string& program) {
  if (program.find('/') != std::string::npos) return access(program.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  std::string_view dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    const std::size_t colon = dirs.find(':');
    const std::string_view dir = dirs.substr(0, colon);
    const std::string candidate = std::string(dir.empty() ? "." : dir) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    if (colon == std::string_view::npos) return false;
    dirs.remove_prefix(colon + 1);
  }
}

}  // namespace linuxplatform
