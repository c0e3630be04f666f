// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/linux_platform.h"

#include "platform/linux/access/udisks_device_open.h"
#include "platform/linux/blockio/open_path.h"

namespace linuxplatform {

namespace {

PathOpener openerFor(DeviceAccess access) {
  switch (access) {
    case DeviceAccess::Root:
      return openPath;
    case DeviceAccess::Udisks:
      return openAsUser;
    case DeviceAccess::UserAlone:
      break;
  }
  return openAlone;
}

}  // namespace

LinuxPlatform::LinuxPlatform(DeviceAccess access)
    : resolver_([this]() { return naming_.current(); }, openerFor(access), mountedNow, identityOfFdHandle,
                [this]() { return naming_.lastListing(); }, opticalDriveNow, systemUseNow,
                access == DeviceAccess::Udisks ? VolumeUnmount(unmountAsUser) : VolumeUnmount()),
      devices_(resolver_, access == DeviceAccess::Udisks ? ClaimProbe(claimedAsUser) : ClaimProbe(claimedNow)),
      // The volume rows start a listing: its probes are answered from the same look.
      shell_([this]() { return naming_.listing(); }) {}

}  // namespace linuxplatform
