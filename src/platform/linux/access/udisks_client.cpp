// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/access/udisks_client.h"

#include <fcntl.h>
#include <string.h>  // strerrordesc_np
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/device_io.h"
#include "platform/linux/session/bus_connection.h"

namespace linuxplatform {

namespace {

constexpr const char* kService = "org.freedesktop.UDisks2";
constexpr const char* kManagerPath = "/org/freedesktop/UDisks2/Manager";
constexpr const char* kManager = "org.freedesktop.UDisks2.Manager";

// A question that polkit may put to the user waits for their answer; the rest answer at once.
constexpr std::chrono::minutes kAuthorizedCallTimeout{5};
constexpr std::chrono::seconds kQuickCallTimeout{25};

struct BusError {
  sd_bus_error error{};  // SD_BUS_ERROR_NULL, without its C compound literal
  BusError() = default;
  BusError(const BusError&) = delete;
  BusError& operator=(const BusError&) = delete;
  ~BusError() { sd_bus_error_free(&error); }

  [[nodiscard]] platform::ErrorCode code(int returned) const {
    if (sd_bus_error_is_set(&error) != 0) {
      return errnoOfUdisksError(error.name != nullptr ? error.name : "", error.message != nullptr ? error.message : "");
    }
    return static_cast<platform::ErrorCode>(returned < 0 ? -returned : EIO);
  }
};

// The system bus, where polkit may ask the user (a desktop's agent shows the password prompt).
BusConnection systemBus(std::chrono::milliseconds timeout) {
  BusConnection bus = connectBus(systemBusAddress(), timeout);
  if (bus) sd_bus_set_allow_interactive_authorization(bus.get(), 1);
  return bus;
}

// udisks2's object for the block device at path.
platform::Result<std::string> blockObject(sd_bus* bus, const std::string& path) {
  using Found = platform::Result<std::string>;
  BusError error;
  sd_bus_message* raw = nullptr;
  const int called = sd_bus_call_method(bus, kService, kManagerPath, kManager, "ResolveDevice", &error.error, &raw,
                                        "a{sv}a{sv}", 1, "path", "s", path.c_str(), 0);
  const BusMessage reply(raw);
  if (called < 0) return Found::failure(error.code(called));
  if (sd_bus_message_enter_container(reply.get(), 'a', "o") < 0) return Found::failure(EIO);
  const char* object = nullptr;
  if (sd_bus_message_read(reply.get(), "o", &object) <= 0 || object == nullptr) return Found::failure(ENODEV);
  return Found::success(object);
}

}  // namespace

platform::ErrorCode errnoOfUdisksError(std::string_view name, std::string_view message) {
  struct Named {
    std::string_view name;
    platform::ErrorCode code;
  };
  static constexpr Named kNames[] = {
      {"org.freedesktop.UDisks2.Error.DeviceBusy", EBUSY},
      // polkit said no: its own code, whose text says how to go on.
      {"org.freedesktop.UDisks2.Error.NotAuthorized", platform::kErrorNotAuthorized},
      {"org.freedesktop.UDisks2.Error.NotAuthorizedCanObtain", platform::kErrorNotAuthorized},
      {"org.freedesktop.UDisks2.Error.NotAuthorizedDismissed", platform::kErrorNotAuthorized},
      {"org.freedesktop.UDisks2.Error.NotMounted", EINVAL},
      {"org.freedesktop.UDisks2.Error.Cancelled", ECANCELED},
      {"org.freedesktop.DBus.Error.AccessDenied", EACCES},
      {"org.freedesktop.DBus.Error.ServiceUnknown", EHOSTUNREACH},
      {"org.freedesktop.DBus.Error.NoReply", ETIMEDOUT},
      {"org.freedesktop.DBus.Error.Timeout", ETIMEDOUT},
  };
  for (const Named& n : kNames) {
    if (name == n.name) return n.code;
  }
  // "Error opening device /dev/loop3: Device or resource busy": the daemon's open failed with the
  // system's own error, whose text it quotes last.
  platform::ErrorCode quoted = EIO;
  std::size_t longest = 0;
  for (int code = 1; code < 134; ++code) {
    const char* described = ::strerrordesc_np(code);
    if (described == nullptr) continue;
    const std::string_view text = described;
    if (text.size() <= longest || message.find(text) == std::string_view::npos) continue;
    longest = text.size();
    quoted = static_cast<platform::ErrorCode>(code);
  }
  return quoted;
}

std::optional<std::string> udisksVersion() {
  const BusConnection bus = systemBus(kQuickCallTimeout);
  if (!bus) return std::nullopt;
  BusError error;
  char* version = nullptr;
  if (sd_bus_get_property_string(bus.get(), kService, kManagerPath, kManager, "Version", &error.error, &version) < 0) {
    return std::nullopt;
  }
  const std::unique_ptr<char, decltype(&std::free)> owned(version, &std::free);
  return std::string(version != nullptr ? version : "");
}

platform::Result<int> udisksOpenDevice(const std::string& path, std::string_view access, int flags) {
  using Opened = platform::Result<int>;
  const BusConnection bus = systemBus(kAuthorizedCallTimeout);
  if (!bus) return Opened::failure(EHOSTUNREACH);
  const auto object = blockObject(bus.get(), path);
  if (!object.ok()) return Opened::failure(object.error);
  BusError error;
  sd_bus_message* raw = nullptr;
  const std::string mode(access);
  const int called =
      sd_bus_call_method(bus.get(), kService, object.value.c_str(), "org.freedesktop.UDisks2.Block", "OpenDevice",
                         &error.error, &raw, "sa{sv}", mode.c_str(), 1, "flags", "i", flags);
  const BusMessage reply(raw);
  if (called < 0) return Opened::failure(error.code(called));
  int received = -1;
  if (sd_bus_message_read(reply.get(), "h", &received) <= 0 || received < 0) return Opened::failure(EIO);
  // The message owns what it received: ours is a copy of it.
  const int fd = ::fcntl(received, F_DUPFD_CLOEXEC, 3);
  if (fd < 0) return Opened::failure(static_cast<platform::ErrorCode>(errno));
  // A daemon that leaves out O_DIRECT would have the caller read the page cache where it asked for
  // the medium: what the descriptor holds counts, and the flag is set on it where it is missing.
  const int status = ::fcntl(fd, F_GETFL);
  if ((flags & O_DIRECT) != 0 && status >= 0 && (status & O_DIRECT) == 0) {
    static_cast<void>(::fcntl(fd, F_SETFL, status | O_DIRECT));  // a device without it reads cached
  }
  return Opened::success(fd);
}

platform::Status udisksUnmount(const std::string& path) {
  const BusConnection bus = systemBus(kAuthorizedCallTimeout);
  if (!bus) return EHOSTUNREACH;
  const auto object = blockObject(bus.get(), path);
  if (!object.ok()) return object.error;
  // Each call takes the file system off one of its mount points: again until it is mounted
  // nowhere (udisks2 then says so), within a bound that a remount loop cannot outrun.
  for (int round = 0; round < 64; ++round) {
    BusError error;
    sd_bus_message* raw = nullptr;
    const int called =
        sd_bus_call_method(bus.get(), kService, object.value.c_str(), "org.freedesktop.UDisks2.Filesystem", "Unmount",
                           &error.error, &raw, "a{sv}", 0);
    const BusMessage reply(raw);
    if (called >= 0) continue;
    if (sd_bus_error_has_name(&error.error, "org.freedesktop.UDisks2.Error.NotMounted") != 0) return platform::kSuccess;
    return error.code(called);
  }
  return EBUSY;
}

}  // namespace linuxplatform
