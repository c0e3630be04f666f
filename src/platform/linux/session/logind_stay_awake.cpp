// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/session/logind_stay_awake.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <utility>

#include "platform/linux/session/bus_connection.h"

namespace linuxplatform {

namespace {

using namespace std::chrono_literals;

// The lock is the descriptor logind handed out; closing it releases the lock.
class InhibitorLock : public platform::StayAwake::Hold {
 public:
  explicit InhibitorLock(int fd) : fd_(fd) {}
  ~InhibitorLock() override {
    if (fd_ >= 0) ::close(fd_);
  }
  InhibitorLock(const InhibitorLock&) = delete;
  InhibitorLock& operator=(const InhibitorLock&) = delete;

 private:
  int fd_;
};

// Asked at a job's start on the main thread: a logind that does not answer soon is no reason to
// keep the window waiting.
constexpr auto kCallTimeout = 2s;

}  // namespace

LogindStayAwake::LogindStayAwake(std::string busAddress) : busAddress_(std::move(busAddress)) {}
LogindStayAwake::LogindStayAwake() : LogindStayAwake(systemBusAddress()) {}

std::unique_ptr<platform::StayAwake::Hold> LogindStayAwake::hold(const std::string& why) {
  const BusConnection bus = connectBus(busAddress_, kCallTimeout);
  if (!bus) return std::make_unique<InhibitorLock>(-1);
  sd_bus_error error{};  // SD_BUS_ERROR_NULL, without its C compound literal
  sd_bus_message* raw = nullptr;
  // "block": sleep and idle wait for the lock's end, rather than only being delayed.
  const int called = sd_bus_call_method(bus.get(), "org.freedesktop.login1", "/org/freedesktop/login1",
                                        "org.freedesktop.login1.Manager", "Inhibit", &error, &raw, "ssss", "sleep:idle",
                                        "Sektoro", why.c_str(), "block");
  sd_bus_error_free(&error);
  const BusMessage reply(raw);
  int lent = -1;
  if (called < 0 || sd_bus_message_read(reply.get(), "h", &lent) < 0) return std::make_unique<InhibitorLock>(-1);
  // The reply owns the descriptor it carries: keep a copy of our own, closed on exec.
  return std::make_unique<InhibitorLock>(fcntl(lent, F_DUPFD_CLOEXEC, 3));
}

}  // namespace linuxplatform
