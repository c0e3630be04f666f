// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/udisks_stack.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <thread>

// Starts a private system bus with polkitd and udisksd on it, plus udevd when none answers, and a
// throwaway user to act against them. The constructor brings the pieces up in dependency order and
// waits for each before starting the next; spawn() records the process ids in started_, which
// stop() later walks backwards. The bus address links the parts: the daemons, the busctl queries
// and the user's programs all receive it. A failed start and the destructor share stop() as their
// one way of cleaning up. Root is needed throughout.
extern char** environ;

namespace testsupport {

namespace {

namespace fs = std::filesystem;

// Absolute paths, since these daemons live outside the folders in kPath; unavailable() checks the
// same constants that the constructor starts.
constexpr const char* kUdevd = "/lib/systemd/systemd-udevd";
constexpr const char* kPolkitd = "/usr/lib/polkit-1/polkitd";
constexpr const char* kUdisksd = "/usr/libexec/udisks2/udisksd";
// A whole NAME=value entry, so it fits both spawn()'s environment block and the arguments of env
// in runAsUser().
constexpr const char* kPath = "PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";

// The machine's system bus policy (every service's own file included), listening on socket.
std::string busConfig(const std::string& socket) {
  // The default policy refuses owning names and sending method calls. The include folders come
  // last because later rules override earlier ones: each service's own file can then open what
  // that service needs.
  return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
         "<busconfig><type>system</type><listen>unix:path=" +
         socket +
         "</listen><auth>EXTERNAL</auth>"
         "<policy context=\"default\"><allow user=\"*\"/><deny own=\"*\"/><deny send_type=\"method_call\"/>"
         "<allow send_type=\"signal\"/>"
         "<allow send_requested_reply=\"true\" send_type=\"method_return\"/>"
         "<allow send_requested_reply=\"true\" send_type=\"error\"/>"
         "<allow receive_type=\"method_call\"/><allow receive_type=\"method_return\"/>"
         "<allow receive_type=\"error\"/><allow receive_type=\"signal\"/>"
         "<allow send_destination=\"org.freedesktop.DBus\" send_interface=\"org.freedesktop.DBus\"/>"
         "<allow send_destination=\"org.freedesktop.DBus\" send_interface=\"org.freedesktop.DBus.Introspectable\"/>"
         "<allow send_destination=\"org.freedesktop.DBus\" send_interface=\"org.freedesktop.DBus.Properties\"/>"
         "</policy>"
         "<includedir>/usr/share/dbus-1/system.d</includedir><includedir>/etc/dbus-1/system.d</includedir>"
         "</busconfig>\n";
}

// udisks2's actions for this user alone, without a password.
std::string polkitRule(const std::string& user) {
  // The prefix test ends in a dot and must match at position 0, so
  // org.freedesktop.udisks2.filesystem-mount passes. For other actions or users the function
  // returns nothing, and polkit goes on to its remaining rules and defaults.
  return "polkit.addRule(function(action, subject) {\n"
         "  if (action.id.indexOf(\"org.freedesktop.udisks2.\") == 0 && subject.user == \"" +
         user +
         "\") return polkit.Result.YES;\n"
         "});\n";
}

// Polls done every 50 ms until it holds or limit has passed; with the default 30 s that is at most
// about 600 tries, fewer when done itself takes time.
template <class Done>
bool waitFor(Done done, std::chrono::seconds limit = std::chrono::seconds(30)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // One last look, for a condition that came true during the final sleep.
  return done();
}

}  // namespace

// Gives the first obstacle found as a reason to show, or an empty string when the stack can be
// started.
std::string UdisksStack::unavailable() {
  if (::geteuid() != 0) return "needs root: it starts system services and adds a user";
  for (const char* program : {kUdevd, kPolkitd, kUdisksd, "/usr/bin/dbus-daemon", "/usr/bin/busctl",
                              "/usr/sbin/useradd", "/usr/bin/setpriv"}) {
    if (::access(program, X_OK) != 0) return std::string(program) + " is not installed (tools/install-deps.sh)";
  }
  if (!fs::is_directory("/etc/polkit-1/rules.d")) return "polkit's rules folder is missing";
  return {};
}

UdisksStack::UdisksStack(Polkit polkit) {
  // A constructor that throws gets no destructor call, so the handler below must undo whatever was
  // already made.
  try {
    // In /tmp whatever TMPDIR says: the test user must reach it.
    std::string pattern = "/tmp/sektoro-udisks-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make the stack's folder");
    folder_ = pattern;
    ::chmod(folder_.c_str(), 0755);  // the test user reaches the bus's socket and the programs in it

    // The process id keeps test programs running side by side apart: process 4711 gets
    // sektoro-u4711.
    userName_ = "sektoro-u" + std::to_string(::getpid());
    if (!runCommand({"useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin", userName_}).ok) {
      throw std::runtime_error("useradd failed");
    }
    // Set only after useradd succeeded, so stop() never deletes an account that was not made here.
    userMade_ = true;
    const passwd* entry = ::getpwnam(userName_.c_str());
    if (entry == nullptr) throw std::runtime_error("the new user is not there");
    // Copied out at once, because getpwnam's record is static storage that a later lookup may
    // overwrite.
    uid_ = entry->pw_uid;
    gid_ = entry->pw_gid;
    userFolder_ = folder_ + "/home";
    fs::create_directory(userFolder_);
    if (::chown(userFolder_.c_str(), uid_, gid_) != 0 || ::chmod(userFolder_.c_str(), 0700) != 0) {
      throw std::runtime_error("cannot give the user a folder");
    }

    if (polkit == Polkit::AllowsUser) {
      // This is the machine's real rules folder, so stop() has to remove the file. It is written
      // before polkitd starts and is there when the rules are first read; the prefix 10- sorts it
      // ahead of higher-numbered files.
      ruleFile_ = "/etc/polkit-1/rules.d/10-" + userName_ + ".rules";
      std::ofstream(ruleFile_) << polkitRule(userName_);
    }

    // udev tells udisksd of devices, and new loop devices reach it the same way.
    if (!runCommand({"udevadm", "control", "--ping"}).ok) {
      // Only a udevd started here enters started_; one that already answered the ping is left
      // running by stop().
      spawn({kUdevd}, folder_ + "/udevd.log");
      if (!waitFor([] { return runCommand({"udevadm", "control", "--ping"}).ok; })) {
        throw std::runtime_error("systemd-udevd did not start");
      }
    }
    (void)runCommand({"udevadm", "trigger", "--subsystem-match=block", "--action=add"});
    (void)runCommand({"udevadm", "settle", "--timeout=30"});

    const std::string socket = folder_ + "/system_bus_socket";
    // Must be set before the spawns below, since spawn() copies it into the environment through
    // which polkitd and udisksd find this bus.
    busAddress_ = "unix:path=" + socket;
    std::ofstream(folder_ + "/system-bus.conf") << busConfig(socket);
    spawn({"dbus-daemon", "--config-file=" + folder_ + "/system-bus.conf", "--nofork", "--nopidfile", "--nosyslog"},
          folder_ + "/dbus.log");
    if (!waitFor([&] { return fs::is_socket(socket); })) throw std::runtime_error("dbus-daemon did not start");
    ::chmod(socket.c_str(), 0666);

    spawn({kPolkitd, "--no-debug"}, folder_ + "/polkitd.log");
    // Owning its bus name is the sign that the daemon is ready; udisksd asks polkit for
    // authorization, so it comes second.
    if (!waitForName("org.freedesktop.PolicyKit1")) throw std::runtime_error("polkitd did not start");
    spawn({kUdisksd}, folder_ + "/udisksd.log");
    if (!waitForName("org.freedesktop.UDisks2")) throw std::runtime_error("udisksd did not start");
  } catch (...) {
    stop();
    throw;
  }
}

UdisksStack::~UdisksStack() { stop(); }

void UdisksStack::stop() {
  // Newest first, so udisksd and polkitd end while their bus is still up.
  for (auto it = started_.rbegin(); it != started_.rend(); ++it) {
    ::kill(*it, SIGTERM);
    int status = 0;
    // With WNOHANG waitpid gives 0 while the child runs and its id once it is reaped. After 10 s
    // SIGKILL follows, and the blocking wait then collects the child.
    const bool ended = waitFor([&] { return ::waitpid(*it, &status, WNOHANG) == *it; }, std::chrono::seconds(10));
    if (!ended) {
      ::kill(*it, SIGKILL);
      ::waitpid(*it, &status, 0);
    }
  }
  // Reaped ids may be reused by the system, so a further stop() must not signal them.
  started_.clear();
  std::error_code ignored;
  if (!ruleFile_.empty()) fs::remove(ruleFile_, ignored);
  if (userMade_) (void)runCommand({"userdel", userName_});
  userMade_ = false;
  if (!folder_.empty()) fs::remove_all(folder_, ignored);
}

pid_t UdisksStack::spawn(const std::vector<std::string>& argv, const std::string& log) {
  // The pointers gathered in env point into these strings, so the vector must not change between
  // here and the spawn.
  std::vector<std::string> environment{kPath, "DBUS_SYSTEM_BUS_ADDRESS=" + busAddress_, "LANG=C"};
  std::vector<char*> args;
  std::vector<char*> env;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (std::string& e : environment) env.push_back(e.data());
  env.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  // File actions run in order: stdout is already the log here, so stderr joins the same file.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error code itself. Nothing is recorded on failure, so stop() only
  // meets children that exist.
  if (spawned != 0) throw std::runtime_error("cannot start " + argv.front());
  started_.push_back(pid);
  return pid;
}

bool UdisksStack::waitForName(const std::string& name) const {
  return waitFor([&] {
    const CommandResult owned =
        runCommand({"busctl", "--address=" + busAddress_, "call", "org.freedesktop.DBus", "/org/freedesktop/DBus",
                    "org.freedesktop.DBus", "NameHasOwner", "s", name});
    // busctl prints the reply as its type and value, "b true" once the name is taken.
    return owned.ok && owned.output.find("true") != std::string::npos;
  });
}

bool UdisksStack::waitForDevice(const std::string& path) const {
  return waitFor([&] {
    // The first dictionary has 1 entry, path, holding a string; the second, the options, has 0.
    // The answer starts with "ao 1 " when exactly one object matches, while "ao 0" keeps the wait
    // going.
    return runCommand({"busctl", "--address=" + busAddress_, "call", "org.freedesktop.UDisks2",
                       "/org/freedesktop/UDisks2/Manager", "org.freedesktop.UDisks2.Manager", "ResolveDevice",
                       "a{sv}a{sv}", "1", "path", "s", path, "0"})
        .output.starts_with("ao 1 ");
  });
}

std::string UdisksStack::reachable(const std::string& program) {
  const fs::path folder = fs::path(folder_) / "bin";
  const fs::path copy = folder / fs::path(program).filename();
  std::error_code error;
  // A copy left by an earlier call is handed back as it is.
  if (fs::exists(copy, error)) return copy.string();
  fs::create_directories(folder);
  ::chmod(folder.c_str(), 0755);
  fs::copy_file(program, copy, error);
  if (error || ::chmod(copy.c_str(), 0755) != 0) throw std::runtime_error("cannot copy " + program + " for the user");
  return copy.string();
}

CommandResult UdisksStack::runAsUser(const std::vector<std::string>& argv) const {
  // setpriv drops to the user's ids and supplementary groups, then env -i empties the environment,
  // so nothing of root's leaks in and argv sees just the variables listed here.
  std::vector<std::string> command{"setpriv", "--reuid=" + std::to_string(uid_), "--regid=" + std::to_string(gid_),
                                   "--clear-groups", "env", "-i", kPath, "HOME=" + userFolder_,
                                   // What a session gives (Qt keeps its runtime files there).
                                   "XDG_RUNTIME_DIR=" + userFolder_, "LANG=C",
                                   "DBUS_SYSTEM_BUS_ADDRESS=" + busAddress_};
  command.insert(command.end(), argv.begin(), argv.end());
  return runCommand(command);
}

}  // namespace testsupport
