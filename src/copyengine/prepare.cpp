// Preparing the three sector copies: every figure is parsed before anything is opened, the
// device before the file is created, and a job whose device or file does not open never starts.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "copyengine/chunk_table.h"
#include "copyengine/device_name.h"
#include "copyengine/run_out.h"
#include "ui/faqja1.h"

namespace faqja1 {

namespace {

using platform::BlockHandlePtr;
using platform::OpenMode;

constexpr const char* kTitle = "Sektoro";

void showSystemText(TForm1& form, platform::ErrorCode code) {
  vcl::Application->MessageBox(form.systemmessage(code), kTitle, platform::MsgButtons::Ok, platform::MsgIcon::Error);
}

// The handle, or null after the system's text for the failure was shown.
BlockHandlePtr openOrShow(TForm1& form, const std::string& name, OpenMode mode) {
  platform::Result<BlockHandlePtr> opened = form.ports.devices.open(name, mode);
  if (!opened.ok()) {
    showSystemText(form, opened.error);
    return nullptr;
  }
  return std::move(opened.value);
}

// A job with its figures and buffer, nothing opened yet. Parsing raises the library's error,
// which the application's handler shows.
copyengine::CopyJob parsedJob(copyengine::CopyKind kind, const vcl::TStaticText& sectorSize,
                              const vcl::TStaticText& total) {
  copyengine::CopyJob job;
  job.sectorbytes = vcl::StrToInt(sectorSize.Caption);
  job.totalsectors = vcl::StrToInt(total.Caption);
  job.chunksectors = copyengine::chunkSectors(kind, job.sectorbytes);
  job.chunkbytes = static_cast<std::int32_t>(std::int64_t{job.sectorbytes} * job.chunksectors);
  // Allocated once for the whole job; the single-sector tail reuses its start.
  job.chunkbuffer.resize(static_cast<std::size_t>(job.chunkbytes));
  job.sectorsdone = 0;
  job.byteoffset = 0;
  return job;
}

void startJob(TForm1& form, copyengine::CopyJob job, worker::TIdThreadComponent& worker) {
  form.CopyJob = std::move(job);
  form.progresbar.Max = form.CopyJob.totalsectors;
  form.progresbar.Position = 0;
  form.progressmailbox.reset();
  form.Timer1.Enabled = true;
  worker.Start();
}

struct FileSave {
  copyengine::CopyKind kind;
  std::string devicePath;
  const vcl::TStaticText& sectorSize;
  const vcl::TStaticText& total;
  const vcl::TEdit& field;
  worker::TIdThreadComponent& worker;
};

// Save and ISO save: the device is opened before the file is created, so a device that cannot be
// read leaves the file system untouched. On any failure the job's handles close as it goes.
bool prepareFileSave(TForm1& form, const FileSave& save) {
  copyengine::CopyJob job = parsedJob(save.kind, save.sectorSize, save.total);
  job.devicehandle = openOrShow(form, save.devicePath, OpenMode::ReadShared);
  if (!job.devicehandle) return false;
  if (save.kind == copyengine::CopyKind::IsoSave) job.volumeend = copyengine::runOutEnd(job, *job.devicehandle);
  const std::string path = save.field.Text;
  if (const platform::ErrorCode created = form.ports.devices.createEmpty(path); created != platform::kSuccess) {
    showSystemText(form, created);
    return false;
  }
  job.imagehandle = openOrShow(form, path, OpenMode::WriteImage);
  if (!job.imagehandle) return false;
  startJob(form, std::move(job), save.worker);
  return true;
}

}  // namespace

bool TForm1::preparesave() {
  return prepareFileSave(*this, {copyengine::CopyKind::Save, copyengine::volumeOrDiskPath(drive0.Text), bytepersector0,
                                 sectors0, image0, thread0});
}

bool TForm1::prepareisosave() {
  return prepareFileSave(*this, {copyengine::CopyKind::IsoSave, copyengine::opticalPath(drive2.Text), bytepersector2,
                                 sectors2, image2, thread2});
}

bool TForm1::preparerestore() {
  copyengine::CopyJob job = parsedJob(copyengine::CopyKind::Restore, bytepersector1, sectors1);
  // The image first: a missing image must not cost the target its mounts.
  job.imagehandle = openOrShow(*this, image1.Text, OpenMode::ReadImage);
  if (!job.imagehandle) return false;

  const std::string entry = drive1.Text;
  if (copyengine::isDiskEntry(entry)) {
    job.devicehandle = openOrShow(*this, copyengine::volumeOrDiskPath(entry), OpenMode::ReadWriteShared);
    if (!job.devicehandle) return false;
    const bool diskLocked = job.devicehandle->lock() == platform::kSuccess;
    // Every volume that lies on the disk is locked and taken offline; where the platform refuses,
    // nothing is written.
    const char digit = entry.size() > 13 ? entry[13] : ' ';
    if (digit >= '0' && digit <= '9') {
      platform::Result<std::vector<BlockHandlePtr>> volumes =
          ports.devices.takeDiskOffline(static_cast<std::uint32_t>(digit - '0'));
      if (!volumes.ok()) {
        showSystemText(*this, volumes.error);
        return false;
      }
      job.lockhandles = std::move(volumes.value);
    }
    if (!diskLocked) job.devicehandle->lock();
  } else {
    job.devicehandle = openOrShow(*this, copyengine::volumeOrDiskPath(entry), OpenMode::ReadWriteShared);
    if (!job.devicehandle) return false;
    if (const platform::ErrorCode offline = ports.devices.takeVolumeOffline(*job.devicehandle);
        offline != platform::kSuccess) {
      showSystemText(*this, offline);
      return false;
    }
  }
  startJob(*this, std::move(job), thread1);
  return true;
}

}  // namespace faqja1
