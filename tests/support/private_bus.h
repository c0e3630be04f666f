// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A D-Bus daemon of the test's own, on a socket in the test's folder (never the machine's buses),
// and services on it that the test plays (logind's inhibitor locks, the desktop's notifications):
// each serves its object on a thread of its own.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/session/bus_connection.h"
#include "platform/linux/session/process_spawn.h"

extern char** environ;

namespace testsupport {

// The test's own way for a thread to become user (never the code under test's).
inline bool actAs(const linuxplatform::DesktopUser& user) {
  return syscall(SYS_setgroups, 0, nullptr) == 0 && syscall(SYS_setresgid, user.gid, user.gid, user.gid) == 0 &&
         syscall(SYS_setresuid, user.uid, user.uid, user.uid) == 0;
}

// Whether this machine can run a bus of the test's own.
inline bool canRunBus() { return linuxplatform::findInPath("dbus-daemon") && linuxplatform::findInPath("setpriv"); }

// A bus daemon listening at dir/bus, run as user (or as we are), stopped with the object.
class PrivateBus {
 public:
  PrivateBus(const std::string& dir, const std::optional<linuxplatform::DesktopUser>& user) {
    address_ = "unix:path=" + dir + "/bus";
    const std::string config = dir + "/bus.conf";
    std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig><type>session</type><listen>"
                          << address_
                          << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                             "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                             "<allow own=\"*\"/></policy></busconfig>\n";
    // The daemon run as another user makes its socket here.
    chmod(dir.c_str(), 0777);
    chmod(config.c_str(), 0644);
    std::vector<std::string> args;
    if (user) {
      args = {"setpriv", "--reuid=" + std::to_string(user->uid), "--regid=" + std::to_string(user->gid),
              "--clear-groups"};
    }
    for (const std::string& a : {std::string("dbus-daemon"), "--config-file=" + config, std::string("--nofork"),
                                 std::string("--nopidfile"), std::string("--nosyslog")}) {
      args.push_back(a);
    }
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Its complaints (it may not raise its descriptor limit here) are not the test's.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid_, argv[0], &quiet, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&quiet);
    // Ready once it listens: its socket is there.
    const std::string socket = dir + "/bus";
    for (int i = 0; pid_ > 0 && i < 500 && !ready_; ++i) {
      struct stat info {};
      ready_ = stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
      if (!ready_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~PrivateBus() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  [[nodiscard]] bool ready() const { return ready_; }
  [[nodiscard]] const std::string& address() const { return address_; }

 private:
  std::string address_;
  pid_t pid_ = -1;
  bool ready_ = false;
};

// An object the test serves on the bus under a well-known name: handler gets every method call
// made on path and answers it (returns what sd-bus wants of a message handler).
class BusService {
 public:
  using Handler = std::function<int(sd_bus_message* call)>;

  BusService(const std::string& address, const std::optional<linuxplatform::DesktopUser>& user, const std::string& name,
             const std::string& path, Handler handler)
      : handler_(std::move(handler)) {
    thread_ = std::thread([this, address, user, name, path]() { serve(address, user, name, path); });
    while (state_ == State::Starting) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~BusService() {
    stop_ = true;
    thread_.join();
  }
  BusService(const BusService&) = delete;
  BusService& operator=(const BusService&) = delete;

  [[nodiscard]] bool serving() const { return state_ == State::Serving; }

 private:
  enum class State { Starting, Serving, Failed };

  static int dispatch(sd_bus_message* call, void* self, sd_bus_error*) {
    return static_cast<BusService*>(self)->handler_(call);
  }

  void serve(const std::string& address, const std::optional<linuxplatform::DesktopUser>& user, const std::string& name,
             const std::string& path) {
    linuxplatform::BusConnection bus;
    if (!user || actAs(*user)) {
      bus = linuxplatform::connectBus(address, std::chrono::seconds(2));
    }
    if (!bus || sd_bus_add_object(bus.get(), nullptr, path.c_str(), dispatch, this) < 0 ||
        sd_bus_request_name(bus.get(), name.c_str(), 0) < 0) {
      state_ = State::Failed;
      return;
    }
    state_ = State::Serving;
    while (!stop_) {
      if (sd_bus_process(bus.get(), nullptr) > 0) continue;
      sd_bus_wait(bus.get(), 20000);
    }
  }

  Handler handler_;
  std::thread thread_;
  std::atomic<State> state_{State::Starting};
  std::atomic<bool> stop_{false};
};

// True once every writer of the pipe whose read end this is has closed it.
inline bool hungUp(int readEnd, std::chrono::milliseconds wait) {
  pollfd p{readEnd, POLLIN, 0};
  return poll(&p, 1, static_cast<int>(wait.count())) == 1 && (p.revents & POLLHUP) != 0;
}

// logind's Inhibit, played: each lock is a pipe whose write end goes to the caller; the lock is
// released when every copy of that end is closed.
class FakeLogind {
 public:
  struct Call {
    std::string what, who, why, mode;
    int readEnd = -1;
  };

  explicit FakeLogind(const std::string& address)
      : service_(address, std::nullopt, "org.freedesktop.login1", "/org/freedesktop/login1",
                 [this](sd_bus_message* call) { return inhibit(call); }) {}
  ~FakeLogind() {
    for (const Call& c : calls_) close(c.readEnd);
  }
  FakeLogind(const FakeLogind&) = delete;
  FakeLogind& operator=(const FakeLogind&) = delete;

  [[nodiscard]] bool serving() const { return service_.serving(); }
  std::vector<Call> calls() {
    const std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  int inhibit(sd_bus_message* call) {
    if (sd_bus_message_is_method_call(call, "org.freedesktop.login1.Manager", "Inhibit") <= 0) return 0;
    const char *what = nullptr, *who = nullptr, *why = nullptr, *mode = nullptr;
    int ends[2];
    if (sd_bus_message_read(call, "ssss", &what, &who, &why, &mode) < 0 || pipe2(ends, O_CLOEXEC) != 0) return -1;
    {
      const std::lock_guard lock(mutex_);
      calls_.push_back({what, who, why, mode, ends[0]});
    }
    const int replied = sd_bus_reply_method_return(call, "h", ends[1]);  // the reply carries a copy
    close(ends[1]);
    return replied;
  }

  std::mutex mutex_;
  std::vector<Call> calls_;
  BusService service_;  // last: it serves until the records above are gone
};

// org.freedesktop.Notifications' Notify, played: records what each notice said.
class FakeNotifications {
 public:
  struct Shown {
    std::string app, icon, summary, body, desktopEntry;
    int urgency = -1;
  };

  FakeNotifications(const std::string& address, const std::optional<linuxplatform::DesktopUser>& user)
      : service_(address, user, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                 [this](sd_bus_message* call) { return notify(call); }) {}

  [[nodiscard]] bool serving() const { return service_.serving(); }
  std::vector<Shown> shown() {
    const std::lock_guard lock(mutex_);
    return shown_;
  }

 private:
  int notify(sd_bus_message* call) {
    if (sd_bus_message_is_method_call(call, "org.freedesktop.Notifications", "Notify") <= 0) return 0;
    const char *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
    std::uint32_t replaces = 0;
    if (sd_bus_message_read(call, "susss", &app, &replaces, &icon, &summary, &body) < 0 ||
        sd_bus_message_skip(call, "as") < 0 || sd_bus_message_enter_container(call, 'a', "{sv}") < 0) {
      return -1;
    }
    Shown shown{app, icon, summary, body, {}, -1};
    while (sd_bus_message_enter_container(call, 'e', "sv") > 0) {
      const char* key = nullptr;
      if (sd_bus_message_read(call, "s", &key) < 0) return -1;
      const std::string name = key;
      if (name == "urgency") {
        std::uint8_t urgency = 0;
        if (sd_bus_message_read(call, "v", "y", &urgency) < 0) return -1;
        shown.urgency = urgency;
      } else if (name == "desktop-entry") {
        const char* entry = nullptr;
        if (sd_bus_message_read(call, "v", "s", &entry) < 0) return -1;
        shown.desktopEntry = entry;
      } else if (sd_bus_message_skip(call, "v") < 0) {
        return -1;
      }
      sd_bus_message_exit_container(call);
    }
    std::uint32_t id = 0;
    {
      const std::lock_guard lock(mutex_);
      shown_.push_back(shown);
      id = static_cast<std::uint32_t>(shown_.size());
    }
    return sd_bus_reply_method_return(call, "u", id);
  }

  std::mutex mutex_;
  std::vector<Shown> shown_;
  BusService service_;
};

}  // namespace testsupport
