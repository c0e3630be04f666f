// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Taking a restore's target offline so that nothing mounts or writes under it. A write through a
// disk handle fails inside a mounted, unlocked volume, so a disk is written only once every volume
// on it is locked; and a dismounted volume that is not locked may be remounted by anyone at any
// time, so no target is written without its lock.
#include <set>
#include <string>
#include <vector>

#include "platform/device_io.h"
#include "platform/win32/kernel_calls.h"

namespace win32 {

// How long a lock is asked for before it counts as refused: Explorer, an indexer or a virus scan
// often hold a volume for a moment.
constexpr int kLockAttempts = 20;
constexpr DWORD kLockPauseMs = 250;

// "\??\C:\pagefile.sys" as the registry lists a paging file in use: its path, "C:\pagefile.sys".
std::wstring pagingFilePath(const std::wstring& entry);

// The disks that hold the running system: the Windows folder's volume, the system partition the
// machine started from and every volume with a paging file in use. Fails when the Windows
// folder's volume cannot be found or asked: without it no disk is known to be safe to overwrite.
// A Windows folder on a volume without disk extents (Windows PE's RAM disk) is on no disk.
platform::Result<std::set<DWORD>> systemDisks(KernelCalls& calls);

// Why a whole disk must not be written although it holds no running system: a member of a
// Storage Spaces pool (its data is the pool's, and the pool's volumes report extents on the
// virtual disks, so none of them would be locked), or the disk of a volume that holds an
// attached virtual disk's file. kSuccess where neither.
platform::ErrorCode diskRefusal(KernelCalls& calls, DWORD disk);
// Why an opened volume must not be written: it holds an attached virtual disk's file, which
// would be pulled from under that disk's users. kSuccess where not.
platform::ErrorCode volumeRefusal(KernelCalls& calls, HANDLE volume);

// Every volume with an extent on `disk`, found among all volumes of the system (letter or not),
// locked and then dismounted; the handles keep them so. Refuses the system's disks, the disks
// and a disk with a volume that cannot be opened for writing or locked, before
// any volume is dismounted.
platform::Result<std::vector<platform::BlockHandlePtr>> takeDiskOffline(KernelCalls& calls, DWORD disk);

// A volume target: the lock is asked for a while, then the file system dismounted. A lock still
// refused fails (kErrorVolumeInUse) with nothing dismounted.
platform::ErrorCode keepVolumeLocked(KernelCalls& calls, platform::BlockHandle& volume);

}  // namespace win32
