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
  if (const platform::ErrorCode created = devices.createEmpty(imagePath); created != platform::kSuccess) {
    showSystemText(devices, created);
    return notStarted(job);
  }
  job.imagehandle = openOrShow(devices, imagePath, OpenMode::WriteImage);
  if (!job.imagehandle) return notStarted(job);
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
  // The disk's own number, asked of the opened disk: the row's text is only what was shown.
  const platform::Result<std::uint32_t> disk = job.devicehandle->diskNumber();
  if (!disk.ok()) {
    showSystemText(devices, disk.error);
    return notStarted(job);
  }
  const bool diskLocked = job.devicehandle->lock() == platform::kSuccess;
  // Every volume that lies on the disk is locked and taken offline; where the platform refuses,
  // nothing is written.
  platform::Result<std::vector<BlockHandlePtr>> volumes = devices.takeDiskOffline(disk.value);
  if (!volumes.ok()) {
    showSystemText(devices, volumes.error);
    return notStarted(job);
  }
  job.lockhandles = std::move(volumes.value);
  if (!diskLocked) static_cast<void>(job.devicehandle->lock());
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
