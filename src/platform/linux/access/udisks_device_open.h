// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Block devices for a program that runs as the desktop user: what the user may open alone (an
// optical drive of the seat, a disk of the `disk` group) is opened directly; the rest through
// udisks2, under polkit. The descriptor is the device itself either way, so it is checked as a
// direct open is.
#include <string>

#include "platform/device_io.h"

namespace linuxplatform {

// A PathOpener for device paths. A listing's look at a device the user may not open answers its
// geometry from sysfs and asks nobody: a listing never makes polkit ask for a password.
platform::Result<platform::BlockHandlePtr> openAsUser(const std::string& path, platform::OpenMode mode);

// A PathOpener for a user whom no udisks2 answers: what the user may open alone; a listing's look
// at the rest as openAsUser gives it, so the listing stays whole.
platform::Result<platform::BlockHandlePtr> openAlone(const std::string& path, platform::OpenMode mode);

// A ClaimProbe (inventory/system_use.h) for the user whom udisks2 answers: where the user may not
// open the device alone, udisks2 tries the exclusive open, so a device held elsewhere is found
// before anything is unmounted. A refusal of polkit's stops the job as it stands.
platform::Status claimedAsUser(const std::string& kernelName);

// Unmounts every mount of the volume with that kernel name through udisks2; success when nothing
// is mounted from it.
platform::Status unmountAsUser(const std::string& kernelName);

}  // namespace linuxplatform
