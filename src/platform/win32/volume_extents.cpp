// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/volume_extents.h"

#include <cstddef>

namespace win32 {

platform::Result<std::vector<VolumeExtent>> volumeExtents(KernelCalls& calls, HANDLE volume) {
  using Extents = platform::Result<std::vector<VolumeExtent>>;
  // The answer holds a count and that many extents; start with room for one.
  DWORD extents = 1;
  // Bounded: a volume's extents cannot keep growing between two asks for ever.
  for (int attempt = 0; attempt < 8; ++attempt) {
    const std::size_t bytes = offsetof(VOLUME_DISK_EXTENTS, Extents) + std::size_t{extents} * sizeof(DISK_EXTENT);
    std::vector<unsigned char> buffer(bytes, 0);
    auto* answer = reinterpret_cast<VOLUME_DISK_EXTENTS*>(buffer.data());
    DWORD returned = 0;
    if (calls.deviceIoControl(volume, IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS, nullptr, 0, buffer.data(),
                              static_cast<DWORD>(bytes), &returned)) {
      std::vector<VolumeExtent> found;
      for (DWORD i = 0; i < answer->NumberOfDiskExtents && i < extents; ++i) {
        const DISK_EXTENT& extent = answer->Extents[i];
        found.push_back({extent.DiskNumber, static_cast<std::uint64_t>(extent.StartingOffset.QuadPart)});
      }
      if (found.empty()) return Extents::failure(ERROR_INVALID_DATA);
      return Extents::success(std::move(found));
    }
    const DWORD error = GetLastError();
    // Too small: the count filled in says how many extents there are.
    if (error != ERROR_MORE_DATA || answer->NumberOfDiskExtents <= extents) {
      return Extents::failure(error);
    }
    extents = answer->NumberOfDiskExtents;
  }
  return Extents::failure(ERROR_MORE_DATA);
}

platform::Result<std::vector<DWORD>> volumeDisks(KernelCalls& calls, HANDLE volume) {
  const platform::Result<std::vector<VolumeExtent>> extents = volumeExtents(calls, volume);
  if (!extents.ok()) return platform::Result<std::vector<DWORD>>::failure(extents.error);
  std::vector<DWORD> disks;
  for (const VolumeExtent& extent : extents.value) disks.push_back(extent.disk);
  return platform::Result<std::vector<DWORD>>::success(std::move(disks));
}

}  // namespace win32
