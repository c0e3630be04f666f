// SPDX-License-Identifier: GPL-3.0-or-later
#include "copyengine/rescue_prepare.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include "copyengine/copy_core.h"
#include "copyengine/rescue_mapfile.h"

namespace copyengine {

namespace {

using platform::BlockHandlePtr;
using platform::OpenMode;

// The copying phase's reads, as GNU ddrescue's by default: a failed one is trimmed sector by sector
// from both edges, which costs far more with larger reads than they gain on healthy areas.
constexpr std::int32_t kClusterBytes = 1 << 16;

// Larger than the map of any real medium (ddrescue's of a failing disk run to a few MiB).
constexpr std::size_t kMapLimit = std::size_t{64} << 20;

PreparedRescue notStarted(CopyJob& job, platform::Outcome why) {
  closeJob(job);
  PreparedRescue none;
  none.prepared = {std::nullopt, std::move(why)};
  return none;
}

}  // namespace

std::string rescueMapPath(const std::string& imagePath) { return imagePath + ".map"; }

bool rescueToResume(platform::DeviceIo& devices, const std::string& imagePath) {
  return devices.fileExists(imagePath) && devices.fileExists(rescueMapPath(imagePath));
}

PreparedRescue prepareRescue(platform::DeviceIo& devices, CopyKind kind, const std::string& devicePath,
                             const CopyFigures& figures, const std::string& imagePath, int retries) {
  CopyJob job;
  job.sectorbytes = figures.sectorSize;
  job.totalsectors = figures.total;
  job.chunksectors = std::max(kClusterBytes / std::max(figures.sectorSize, 1), 1);
  job.chunkbuffer.resize(static_cast<std::size_t>(job.chunkbytes()));
  const std::uint64_t sourceBytes =
      static_cast<std::uint64_t>(figures.total) * static_cast<std::uint64_t>(figures.sectorSize);
  const std::string mapPath = rescueMapPath(imagePath);

  if (imageStorageFor(kind, imagePath) == platform::ImageStorage::Zstd) {
    return notStarted(job, platform::Outcome::refused(kRescueNeedsRaw));
  }
  const bool resume = rescueToResume(devices, imagePath);
  RescueMap map(sourceBytes);
  if (resume) {
    const platform::Result<std::string> text = devices.readSmallFile(mapPath, kMapLimit);
    if (!text.ok()) return notStarted(job, platform::Outcome::io(text.error));
    ParsedMapfile parsed = parseMapfile(text.value);
    if (!parsed.map)
      return notStarted(job, platform::Outcome::refused("The map " + mapPath + " cannot be read. " + parsed.refusal));
    if (parsed.map->size() > sourceBytes) {
      return notStarted(job, platform::Outcome::refused("The map " + mapPath +
                                                        " is of a larger medium than this source, so the rescue is "
                                                        "not carried on into its image."));
    }
    map = std::move(*parsed.map);
    map.extendTo(sourceBytes);
  }

  // The source before the image.
  platform::Result<BlockHandlePtr> device = devices.open(devicePath, OpenMode::ReadRescue);
  if (!device.ok()) return notStarted(job, platform::Outcome::io(device.error));
  job.devicehandle = std::move(device.value);
  platform::Result<BlockHandlePtr> image = resume ? devices.open(imagePath, OpenMode::WriteImage)
                                                  : devices.createImage(imagePath, imageStorageFor(kind, imagePath));
  if (!image.ok()) return notStarted(job, platform::Outcome::io(image.error));
  job.imagehandle = std::move(image.value);
  if (const platform::Status apart = devices.keepsApart(*job.imagehandle, *job.devicehandle); !apart.ok()) {
    return notStarted(job, platform::Outcome::io(apart.code));
  }

  // The map is there before the first read: an image is never left without one.
  if (!resume) {
    if (const platform::Status written = devices.replaceFile(mapPath, mapfileText(map)); !written.ok()) {
      return notStarted(job, platform::Outcome::io(written.code));
    }
  }

  PreparedRescue rescue;
  rescue.resumed = resume;
  rescue.plan.map = std::move(map);
  rescue.plan.retries = retries;
  rescue.plan.mapPath = mapPath;
  rescue.plan.devices = &devices;
  rescue.prepared = {std::move(job), platform::Outcome::success()};
  return rescue;
}

}  // namespace copyengine
