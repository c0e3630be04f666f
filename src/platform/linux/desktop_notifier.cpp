// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/desktop_notifier.h"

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
  // Run as root for a desktop user, only they may use their session bus: this thread becomes
  // them for the rest of its life. If it cannot, nothing is sent.
  const bool canSend = !bus_->user || becomeUserOnThisThread(*bus_->user);
  std::unique_lock lock(mutex_);
  for (;;) {
    queued_.wait(lock, [this]() { return ending_ || !queue_.empty(); });
    if (queue_.empty()) return;
    const Notice notice = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    if (canSend) (void)sendNotification(bus_->address, notice);
    lock.lock();
  }
}

}  // namespace linuxplatform
