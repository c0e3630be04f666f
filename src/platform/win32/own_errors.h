// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Refusals the Windows layer makes itself, each with its own sentence. They use the customer bit
// (29) as the port's own codes do, in a range of their own.
#include <string>

#include "platform/os_result.h"

namespace win32 {

// Nothing the system records tells this disk from another of its kind that may have taken its
// place since the listing (a stick or card whose arrival the system does not note).
constexpr platform::ErrorCode kErrorUnitUnknown = 0x20000201;
// A disk of a Storage Spaces pool: its data belongs to the pool's virtual disks, whose volumes
// lie on those, not on it.
constexpr platform::ErrorCode kErrorPoolMember = 0x20000202;
// A disk or volume that holds the file of an attached virtual disk (VHD or VHDX).
constexpr platform::ErrorCode kErrorHostsVirtualDisk = 0x20000203;
// BitLocker's own code for a volume that is locked (FVE_E_LOCKED_VOLUME).
constexpr platform::ErrorCode kBitLockerLocked = 0x80310000;

// The sentence for one of the codes above; empty for any other.
inline std::string ownWindowsMessage(platform::ErrorCode code) {
  switch (code) {
    case kErrorUnitUnknown:
      return "Windows records nothing that tells this device from another of the same kind that may have "
             "taken its place since the list was made, so Sektoro does not use it. Nothing was written.";
    case kErrorPoolMember:
      return "This disk belongs to a Storage Spaces pool. Its data is the pool's: remove it from the pool "
             "first. Nothing was written.";
    case kErrorHostsVirtualDisk:
      return "This disk holds the file of an attached virtual disk (VHD). Detach the virtual disk first. "
             "Nothing was written.";
    case kBitLockerLocked:
      return "This volume is locked by BitLocker. Unlock it in Explorer, then try again.";
    default:
      return {};
  }
}

}  // namespace win32
