// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How this process reaches raw devices: as root it opens and unmounts them itself; as the desktop
// user it asks udisks2, which asks polkit.
namespace linuxplatform {

enum class DeviceAccess {
  Root,       // root (sudo): opens and unmounts itself
  Udisks,     // the user, through udisks2 on the system bus
  UserAlone,  // the user, with no udisks2 answering: only what the user may open alone
};

// Looked at now: root, else whether udisks2 answers on the system bus.
DeviceAccess deviceAccessNow();

}  // namespace linuxplatform
