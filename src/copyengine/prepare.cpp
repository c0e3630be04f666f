// SPDX-License-Identifier: GPL-3.0-or-later
#include "copyengine/prepare.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "copyengine/copy_core.h"
#include "copyengine/device_name.h"
#include "copyengine/disk_start_last.h"
#include "copyengine/run_out.h"
#include "platform/device_names.h"
#include "platform/page_texts.h"

namespace copyengine {

namespace {

using platform::BlockHandlePtr;
using platform::OpenMode;

// A job with its figures and buffer, nothing opened yet.
CopyJob newJob(CopyKind kind, const CopyFigures& figures) {
  CopyJob job;
  job.sectorbytes = figures.sectorSize;
  job.totalsectors = figures.total;
  job.chunksectors = chunkSectors(kind, job.sectorbytes);
  // Allocated once for the whole job; the single-sector tail reuses its start.
  job.chunkbuffer.resize(static_cast<std::size_t>(job.chunkbytes()));
  job.sectorsdone = 0;
  return job;
}

// A lock the platform refused because the target must not be written now (the running system
// uses it, something that cannot be taken offline holds it, or the system's policy does not let
// the user have it): nothing may be dismounted after.
bool isRefusal(platform::Status status) {
  return status == platform::kErrorSystemDisk || status == platform::kErrorVolumeInUse ||
         status == platform::kErrorSystemUnknown || status == platform::kErrorNotAuthorized;
}

// The number of the disk a handle reaches: asked of the handle where the platform can tell, else
// every digit after "PhysicalDrive" in the row.
platform::Result<std::uint32_t> diskNumberOf(platform::BlockHandle& disk, const std::string& entry) {
  const platform::Result<std::uint32_t> asked = disk.diskNumber();
  if (asked.ok()) return asked;
  std::uint32_t number = 0;
  std::size_t at = 13;
  for (; at < entry.size() && at < 20 && entry[at] >= '0' && entry[at] <= '9'; ++at) {
    number = number * 10 + static_cast<std::uint32_t>(entry[at] - '0');
  }
  if (at == 13) return asked;
  return platform::Result<std::uint32_t>::success(number);
}

// What a failed preparation opened is closed as it goes.
Prepared notStarted(CopyJob& job, platform::ErrorCode code) {
  closeJob(job);
  return {std::nullopt, platform::Outcome::io(code)};
}

Prepared started(CopyJob& job) { return {std::move(job), platform::Outcome::success()}; }

}  // namespace

platform::ImageStorage imageStorageFor(CopyKind kind, const std::string& imagePath) {
  if (kind != CopyKind::Save) return platform::ImageStorage::Plain;
  constexpr std::string_view kZstd = ".zst";
  const bool zstd = imagePath.size() >= kZstd.size() &&
                    std::equal(kZstd.rbegin(), kZstd.rend(), imagePath.rbegin(), [](char want, char have) {
                      return want == static_cast<char>(std::tolower(static_cast<unsigned char>(have)));
                    });
  return zstd ? platform::ImageStorage::Zstd : platform::ImageStorage::SparseRaw;
}

Prepared prepareFileSave(platform::DeviceIo& devices, CopyKind kind, const std::string& devicePath,
                         const CopyFigures& figures, const std::string& imagePath) {
  CopyJob job = newJob(kind, figures);
  // The device before the file: a device that cannot be read leaves the file system untouched.
  platform::Result<BlockHandlePtr> device = devices.open(devicePath, OpenMode::ReadShared);
  if (!device.ok()) return notStarted(job, device.error);
  job.devicehandle = std::move(device.value);
  if (kind == CopyKind::IsoSave) job.volumeend = runOutEnd(job, *job.devicehandle);
  // Created here and kept: a name that appeared since it was checked is refused, never replaced.
  platform::Result<BlockHandlePtr> created = devices.createImage(imagePath, imageStorageFor(kind, imagePath));
  if (!created.ok()) return notStarted(job, created.error);
  job.imagehandle = std::move(created.value);
  // An image stored on its own source would be read back into itself.
  if (const platform::Status apart = devices.keepsApart(*job.imagehandle, *job.devicehandle); !apart.ok()) {
    return notStarted(job, apart.code);
  }
  // A compressed image records the size it will decode to.
  job.imagehandle->expectLength(static_cast<std::uint64_t>(job.totalsectors) *
                                static_cast<std::uint64_t>(job.sectorbytes));
  return started(job);
}

Prepared prepareRestore(platform::DeviceIo& devices, const std::string& imagePath, const std::string& entry,
                        const CopyFigures& figures, const std::string& imageSeen) {
  // The image first: a missing image must not cost the target its mounts.
  platform::Result<BlockHandlePtr> image = devices.open(imagePath, OpenMode::ReadImage);
  if (!image.ok()) {
    CopyJob job = newJob(CopyKind::Restore, figures);
    return notStarted(job, image.error);
  }
  return prepareRestore(devices, std::move(image.value), entry, figures, imageSeen);
}

Prepared prepareRestore(platform::DeviceIo& devices, BlockHandlePtr image, const std::string& entry,
                        const CopyFigures& figures, const std::string& imageSeen) {
  CopyJob job = newJob(CopyKind::Restore, figures);
  job.imagehandle = std::move(image);
  // The file read is the one the user was asked about, not one put under its name since.
  if (const std::string opened = job.imagehandle->identity();
      !imageSeen.empty() && !opened.empty() && opened != imageSeen) {
    closeJob(job);
    return {std::nullopt, platform::Outcome::refused(platform::kChangedWhileAsked)};
  }

  platform::Result<BlockHandlePtr> target = devices.open(volumeOrDiskPath(entry), OpenMode::ReadWriteShared);
  if (!target.ok()) return notStarted(job, target.error);
  job.devicehandle = std::move(target.value);
  // Before anything is taken offline: a target that holds the image would destroy it.
  if (const platform::Status apart = devices.keepsApart(*job.imagehandle, *job.devicehandle); !apart.ok()) {
    return notStarted(job, apart.code);
  }
  if (!isDiskEntry(entry)) {
    if (const platform::ErrorCode offline = devices.takeVolumeOffline(*job.devicehandle);
        offline != platform::kSuccess) {
      return notStarted(job, offline);
    }
    return started(job);
  }
  const platform::Status diskLock = job.devicehandle->lock();
  if (isRefusal(diskLock)) return notStarted(job, diskLock);
  const bool diskLocked = diskLock == platform::kSuccess;
  // Every volume that lies on the disk is locked and taken offline; where the platform refuses,
  // nothing is written. The number is the opened disk's own, so the volumes taken offline are
  // those of the disk that will be written, whatever the row's text says.
  const platform::Result<std::uint32_t> number = diskNumberOf(*job.devicehandle, entry);
  if (!number.ok()) return notStarted(job, number.error);
  platform::Result<std::vector<BlockHandlePtr>> volumes = devices.takeDiskOffline(number.value);
  if (!volumes.ok()) return notStarted(job, volumes.error);
  job.lockhandles = std::move(volumes.value);
  if (!diskLocked) {
    if (const platform::Status held = devices.holdTarget(*job.devicehandle); held != platform::kSuccess) {
      return notStarted(job, held);
    }
  }
  // Both ends blank before the body, the image's start written last (see DiskStartLast).
  auto startLast = std::make_unique<DiskStartLast>(std::move(job.devicehandle));
  if (const platform::Status blanked = startLast->blankEnds(); !blanked.ok()) {
    job.devicehandle = std::move(startLast);
    return notStarted(job, blanked);
  }
  job.devicehandle = std::move(startLast);
  return started(job);
}

}  // namespace copyengine
