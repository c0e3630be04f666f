// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The mount points the system's own configuration makes: /etc/fstab's entries and the Where= of
// systemd's mount units (those it generates from fstab and GPT partition types among them). A
// volume mounted there is part of the running system wherever the folder lies; one mounted by hand
// (below /var/tmp, in a home folder) is a mounted volume like any other.
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace linuxplatform {

// The mount points of an fstab text, unescaped; swap and "none" entries are none.
std::vector<std::string> fstabMountPoints(std::string_view fstab);

// The Where= of a mount unit's text, or empty when it names none.
std::string mountUnitWhere(std::string_view unit);

// Both, read from this machine now.
std::set<std::string> configuredMountPointsNow();

}  // namespace linuxplatform
