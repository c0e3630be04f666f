// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which drive a recorder address stands for. "/dev/sr0" is only a name: a drive unplugged and
// another plugged in can get it. The drive itself is its place on the bus in sysfs (a new plug-in
// gets a new one); a pseudo-drive ("stdio:/path") is the file: its device, inode and birth time.
#include <string>

namespace linuxplatform {

// The identity of the drive at address now; empty when nothing is there.
std::string recorderIdentity(const std::string& address);

}  // namespace linuxplatform
