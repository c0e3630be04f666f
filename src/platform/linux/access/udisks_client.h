// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// udisks2 on the system bus: the daemon that opens block devices and unmounts file systems for a
// user who may not do it alone, once polkit says so (an administrator's password for a system
// disk, nothing for a removable stick). Each call makes a connection of its own, so any thread may
// call.
#include <optional>
#include <string>
#include <string_view>

#include "platform/os_result.h"

namespace linuxplatform {

// The running udisks2's version, asked on the system bus (which starts it where it is started on
// demand); nothing when it does not answer.
std::optional<std::string> udisksVersion();

// A descriptor of the block device at path ("/dev/sdb1"), opened by udisks2 for us: access "r" or
// "rw", flags among O_EXCL, O_DIRECT (what the daemon allows). O_DIRECT asked for is set on the
// descriptor where the daemon left it out and the device takes it; the caller looks at the
// descriptor's flags for what it got. The descriptor is ours to close (close-on-exec). Waits while
// polkit asks the user for a password.
platform::Result<int> udisksOpenDevice(const std::string& path, std::string_view access, int flags);

// Unmounts every mount of the file system on the block device at path. Success when none is left;
// a file system in use is EBUSY, and nothing is unmounted lazily.
platform::Status udisksUnmount(const std::string& path);

// The errno a udisks2 or bus error stands for: its name where that says it (busy; polkit's refusal
// is kErrorNotAuthorized), else the system's text it quotes ("Error opening /dev/sdb: Device or
// resource busy"), else EIO.
platform::ErrorCode errnoOfUdisksError(std::string_view name, std::string_view message);

}  // namespace linuxplatform
