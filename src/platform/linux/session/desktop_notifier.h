// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The done-signal port on Linux: a desktop notification (org.freedesktop.Notifications) on the
// desktop user's session bus. Sent from a thread of its own, so the window never waits for the
// desktop; a desktop without a session bus or a notification service gets nothing.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/done_signal.h"
#include "platform/linux/session/bus_connection.h"

namespace linuxplatform {

class DesktopNotifier : public platform::DoneSignal {
 public:
  // bus: where the notifications go (tests give their own); nothing: nowhere.
  explicit DesktopNotifier(std::optional<SessionBus> bus);
  DesktopNotifier();
  // Sends what is still queued (a burn's notice just before the program ends), then ends.
  ~DesktopNotifier() override;
  DesktopNotifier(const DesktopNotifier&) = delete;
  DesktopNotifier& operator=(const DesktopNotifier&) = delete;

  void jobEnded(const Notice& notice) override;

 private:
  void serve();

  std::optional<SessionBus> bus_;
  std::mutex mutex_;
  std::condition_variable queued_;
  std::deque<Notice> queue_;
  bool ending_ = false;
  std::thread sender_;  // started with the first notice
};

// Sends one notice on bus with the calling thread's identity; false when it did not arrive.
bool sendNotification(const std::string& address, const platform::DoneSignal::Notice& notice);

// The same from a short-lived child process that runs as user (this process stays root).
bool sendAsUser(const DesktopUser& user, const std::string& address, const platform::DoneSignal::Notice& notice);

}  // namespace linuxplatform
