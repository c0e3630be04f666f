// SPDX-License-Identifier: GPL-3.0-or-later
#include "copyengine/run_out.h"

#include <array>

#include "copyengine/iso9660_volume.h"

namespace copyengine {

// Rounds the volume's size up to sectors and compares it with the job's total. Unusable job
// figures, a failed or short read and a missing volume size all give 0.
std::int64_t runOutEnd(const CopyJob& job, platform::BlockHandle& disc) {
  if (job.sectorbytes <= 0 || job.totalsectors <= 0) return 0;
  std::array<std::uint8_t, kVolumeDescriptorBytes> sector{};
  const platform::Result<std::size_t> read = disc.readAt(kVolumeDescriptorOffset, sector.data(), sector.size());
  if (!read.ok() || read.value != sector.size()) return 0;
  const std::optional<std::uint64_t> volumeBytes = iso9660VolumeBytes(sector);
  if (!volumeBytes) return 0;

  const auto sectorbytes = static_cast<std::uint64_t>(job.sectorbytes);
  const auto total = static_cast<std::uint64_t>(job.totalsectors);
  // A volume ending inside a sector still has data in it.
  const std::uint64_t end = (*volumeBytes + sectorbytes - 1) / sectorbytes;
  if (end >= total) return 0;
  // The check above keeps this subtraction from wrapping. With 2048-byte sectors and a 65536-byte
  // buffer, 32 sectors pass and 33 give 0.
  if ((total - end) * sectorbytes > job.chunkbuffer.size()) return 0;
  return static_cast<std::int64_t>(end);
}

}  // namespace copyengine
