// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Client connections to a D-Bus bus over sd-bus, and the buses the program talks to: the system
// bus (logind) and the desktop user's session bus (notifications).
#include <systemd/sd-bus.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/linux/session/process_spawn.h"

namespace linuxplatform {

struct BusClose {
  void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
using BusConnection = std::unique_ptr<sd_bus, BusClose>;

struct BusMessageUnref {
  void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
using BusMessage = std::unique_ptr<sd_bus_message, BusMessageUnref>;

// Connects to the bus at address (D-Bus address syntax) as a client of the bus, with the calling
// thread's identity. Method calls on it give up after callTimeout. Null when the bus is not there.
BusConnection connectBus(const std::string& address, std::chrono::milliseconds callTimeout);

// The system bus: DBUS_SYSTEM_BUS_ADDRESS, else the standard socket.
std::string systemBusAddress();

// A desktop session's bus and whose it is.
struct SessionBus {
  std::string address;
  std::optional<DesktopUser> user;  // set when we run as root for this user and must act as them
};

// The session bus of the user at the desktop. Run as root for someone (pkexec, sudo), theirs:
// /run/user/UID/bus, which only they may use. Otherwise our own: DBUS_SESSION_BUS_ADDRESS, else
// XDG_RUNTIME_DIR/bus. Nothing when none can be named.
std::optional<SessionBus> desktopSessionBus();

}  // namespace linuxplatform
