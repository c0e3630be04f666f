// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/volume_extents.h"

#include <cstddef>

namespace win32 {

platform::Result<std::vector<DWORD>> volumeDisks(KernelCalls& calls, HANDLE volume) {
  using Disks = platform::Result<std::vector<DWORD>>;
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
      std::vector<DWORD> disks;
      for (DWORD i = 0; i < answer->NumberOfDiskExtents && i < extents; ++i) {
        disks.push_back(answer->Extents[i].DiskNumber);
      }
      if (disks.empty()) return Disks::failure(ERROR_INVALID_DATA);
      return Disks::success(std::move(disks));
    }
    const DWORD error = GetLastError();
    // Too small: the count filled in says how many extents there are.
    if (error != ERROR_MORE_DATA || answer->NumberOfDiskExtents <= extents) {
      return Disks::failure(error);
    }
    extents = answer->NumberOfDiskExtents;
  }
  return Disks::failure(ERROR_MORE_DATA);
}

}  // namespace win32
