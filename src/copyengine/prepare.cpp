// SPDX-License-Identifier: GPL-3.0-or-later
#include "copyengine/prepare.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "copyengine/copy_core.h"
#include "copyengine/device_name.h"
#include "copyengine/disk_start_last.h"
#include "copyengine/run_out.h"
#include "platform/device_names.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/sysutils.h"

namespace copyengine {

namespace {

using platform::BlockHandlePtr;
using platform::OpenMode;

void showSystemText(platform::DeviceIo& devices, platform::ErrorCode code) {
  vcl::Application->MessageBox(devices.systemMessage(code), vcl::Application->Title, platform::MsgButtons::Ok,
                               platform::MsgIcon::Error);
}

// The handle, or null after the system's text for the failure was shown.
BlockHandlePtr openOrShow(platform::DeviceIo& devices, const std::string& name, OpenMode mode) {
  platform::Result<BlockHandlePtr> opened = devices.open(name, mode);
  if (!opened.ok()) {
    showSystemText(devices, opened.error);
    return nullptr;
  }
  return std::move(opened.value);
}

// A job with its figures and buffer, nothing opened yet. Parsing raises the library's error,
// which the application's handler shows.
CopyJob parsedJob(CopyKind kind, const CopyFigures& figures) {
  CopyJob job;
  job.sectorbytes = vcl::StrToInt(figures.sectorSize);
  job.totalsectors = vcl::StrToInt64(figures.total);
  job.chunksectors = chunkSectors(kind, job.sectorbytes);
  job.chunkbytes = static_cast<std::int32_t>(std::int64_t{job.sectorbytes} * job.chunksectors);
  // Allocated once for the whole job; the single-sector tail reuses its start.
  job.chunkbuffer.resize(static_cast<std::size_t>(job.chunkbytes));
  job.sectorsdone = 0;
  job.byteoffset = 0;
  return job;
}

// A lock the platform refused because the target must not be written now (the running system
// uses it, or something that cannot be taken offline holds it): nothing may be dismounted after.
bool isRefusal(platform::Status status) {
  return status == platform::kErrorSystemDisk || status == platform::kErrorVolumeInUse ||
         status == platform::kErrorSystemUnknown;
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
std::optional<CopyJob> notStarted(CopyJob& job) {
  closeJob(job);
  return std::nullopt;
}

}  // namespace

std::optional<CopyJob> prepareFileSave(platform::DeviceIo& devices, CopyKind kind, const std::string& devicePath,
                                       const CopyFigures& figures, const std::string& imagePath) {
  CopyJob job = parsedJob(kind, figures);
  // The device before the file: a device that cannot be read leaves the file system untouched.
  job.devicehandle = openOrShow(devices, devicePath, OpenMode::ReadShared);
  if (!job.devicehandle) return notStarted(job);
  if (kind == CopyKind::IsoSave) job.volumeend = runOutEnd(job, *job.devicehandle);
  // Created here and kept: a name that appeared since it was checked is refused, never replaced.
  platform::Result<BlockHandlePtr> created = devices.createNew(imagePath);
  if (!created.ok()) {
    showSystemText(devices, created.error);
    return notStarted(job);
  }
  job.imagehandle = std::move(created.value);
  return job;
}

std::optional<CopyJob> prepareRestore(platform::DeviceIo& devices, const std::string& imagePath,
                                      const std::string& entry, const CopyFigures& figures) {
  CopyJob job = parsedJob(CopyKind::Restore, figures);
  // The image first: a missing image must not cost the target its mounts.
  job.imagehandle = openOrShow(devices, imagePath, OpenMode::ReadImage);
  if (!job.imagehandle) return notStarted(job);

  job.devicehandle = openOrShow(devices, volumeOrDiskPath(entry), OpenMode::ReadWriteShared);
  if (!job.devicehandle) return notStarted(job);
  if (!isDiskEntry(entry)) {
    if (const platform::ErrorCode offline = devices.takeVolumeOffline(*job.devicehandle);
        offline != platform::kSuccess) {
      showSystemText(devices, offline);
      return notStarted(job);
    }
    return job;
  }
  const platform::Status diskLock = job.devicehandle->lock();
  if (isRefusal(diskLock)) {
    showSystemText(devices, diskLock);
    return notStarted(job);
  }
  const bool diskLocked = diskLock == platform::kSuccess;
  // Every volume that lies on the disk is locked and taken offline; where the platform refuses,
  // nothing is written. The number is the opened disk's own, so the volumes taken offline are
  // those of the disk that will be written, whatever the row's text says.
  const platform::Result<std::uint32_t> number = diskNumberOf(*job.devicehandle, entry);
  if (!number.ok()) {
    showSystemText(devices, number.error);
    return notStarted(job);
  }
  platform::Result<std::vector<BlockHandlePtr>> volumes = devices.takeDiskOffline(number.value);
  if (!volumes.ok()) {
    showSystemText(devices, volumes.error);
    return notStarted(job);
  }
  job.lockhandles = std::move(volumes.value);
  if (!diskLocked) {
    if (const platform::Status held = devices.holdTarget(*job.devicehandle); held != platform::kSuccess) {
      showSystemText(devices, held);
      return notStarted(job);
    }
  }
  // Both ends blank before the body, the image's start written last (see DiskStartLast).
  auto startLast = std::make_unique<DiskStartLast>(std::move(job.devicehandle));
  if (const platform::Status blanked = startLast->blankEnds(); !blanked.ok()) {
    job.devicehandle = std::move(startLast);
    showSystemText(devices, blanked);
    return notStarted(job);
  }
  job.devicehandle = std::move(startLast);
  return job;
}

}  // namespace copyengine
