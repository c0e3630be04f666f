// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/session/bus_connection.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace linuxplatform {

// Makes sd-bus client connections and finds the address to make them on. A caller takes an address
// from systemBusAddress or desktopSessionBus and passes it to connectBus. There the smart pointer
// owns the bus before it is set up, so a failing step releases it on return.
BusConnection connectBus(const std::string& address, std::chrono::milliseconds callTimeout) {
  sd_bus* raw = nullptr;
  if (sd_bus_new(&raw) < 0) return nullptr;
  BusConnection bus(raw);
  // The address and client role must be set before sd_bus_start. sd-bus counts the timeout in
  // microseconds: 5000 ms becomes 5000000.
  if (sd_bus_set_address(bus.get(), address.c_str()) < 0 || sd_bus_set_bus_client(bus.get(), 1) < 0 ||
      sd_bus_negotiate_fds(bus.get(), 1) < 0 ||
      sd_bus_set_method_call_timeout(bus.get(), static_cast<std::uint64_t>(callTimeout.count()) * 1000U) < 0 ||
      sd_bus_start(bus.get()) < 0) {
    return nullptr;
  }
  return bus;
}

std::string systemBusAddress() {
  const char* address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
  return address != nullptr && *address != '\0' ? address : "unix:path=/run/dbus/system_bus_socket";
}

std::optional<SessionBus> desktopSessionBus() {
  // A user comes back only under root; otherwise our own environment decides below.
  if (std::optional<DesktopUser> user = invokingDesktopUser()) {
    const std::string address = "unix:path=/run/user/" + std::to_string(user->uid) + "/bus";
    return SessionBus{address, std::move(user)};
  }
  // Root with nobody to send for: an address from the environment could name a program to run
  // ("unixexec:"), which root must never start on someone's word.
  if (::geteuid() == 0) return std::nullopt;
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address != nullptr && *address != '\0') {
    return SessionBus{address, std::nullopt};
  }
  // Only an absolute path counts: /run/user/1000 gives unix:path=/run/user/1000/bus.
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime == '/') {
    return SessionBus{std::string("unix:path=") + runtime + "/bus", std::nullopt};
  }
  return std::nullopt;
}

}  // namespace linuxplatform
