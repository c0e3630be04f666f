// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/session/desktop_notifier.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <utility>

namespace linuxplatform {

namespace {

using namespace std::chrono_literals;

// The notification service answers at once; one that does not is left behind.
constexpr auto kCallTimeout = 5s;

// The urgency hint: a failure stays on screen until the user has seen it.
constexpr std::uint8_t kNormal = 1;
constexpr std::uint8_t kCritical = 2;

}  // namespace

bool sendNotification(const std::string& address, const platform::DoneSignal::Notice& notice) {
  const BusConnection bus = connectBus(address, kCallTimeout);
  if (!bus) return false;
  sd_bus_error error{};  // SD_BUS_ERROR_NULL, without its C compound literal
  sd_bus_message* raw = nullptr;
  // Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout).
  const int called = sd_bus_call_method(
      bus.get(), "org.freedesktop.Notifications", "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
      "Notify", &error, &raw, "susssasa{sv}i", "Sektoro", 0U, "sektoro", notice.summary.c_str(), notice.body.c_str(), 0,
      2, "urgency", "y", notice.succeeded ? kNormal : kCritical, "desktop-entry", "s", "org.sektoro.Sektoro", -1);
  sd_bus_error_free(&error);
  const BusMessage reply(raw);
  return called >= 0;
}

DesktopNotifier::DesktopNotifier(std::optional<SessionBus> bus) : bus_(std::move(bus)) {}
DesktopNotifier::DesktopNotifier() : DesktopNotifier(desktopSessionBus()) {}

DesktopNotifier::~DesktopNotifier() {
  {
    const std::lock_guard lock(mutex_);
    ending_ = true;
  }
  queued_.notify_all();
  if (sender_.joinable()) sender_.join();
}

void DesktopNotifier::jobEnded(const Notice& notice) {
  if (!bus_) return;
  const std::lock_guard lock(mutex_);
  queue_.push_back(notice);
  if (!sender_.joinable()) sender_ = std::thread([this]() { serve(); });
  queued_.notify_all();
}

void DesktopNotifier::serve() {
  std::unique_lock lock(mutex_);
  for (;;) {
    queued_.wait(lock, [this]() { return ending_ || !queue_.empty(); });
    if (queue_.empty()) return;
    const Notice notice = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    if (bus_->user) {
      static_cast<void>(sendAsUser(*bus_->user, bus_->address, notice));
    } else {
      static_cast<void>(sendNotification(bus_->address, notice));
    }
    lock.lock();
  }
}

bool sendAsUser(const DesktopUser& user, const std::string& address, const platform::DoneSignal::Notice& notice) {
  // Only the user may use their session bus, and no thread of this process may become them: any
  // process of theirs could then signal it. A child of its own becomes the user, sends and ends.
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    const gid_t* groups = user.groups.empty() ? nullptr : user.groups.data();
    const bool dropped = ::setgroups(user.groups.size(), groups) == 0 &&
                         ::setresgid(user.gid, user.gid, user.gid) == 0 &&
                         ::setresuid(user.uid, user.uid, user.uid) == 0 && ::geteuid() == user.uid;
    ::_exit(dropped && sendNotification(address, notice) ? 0 : 1);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace linuxplatform
