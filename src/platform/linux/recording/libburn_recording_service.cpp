// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/recording/libburn_recording_service.h"

#include <libburn/libburn.h>

#include <cerrno>
#include <memory>

#include "platform/linux/errno_message.h"
#include "platform/linux/recording/libburn_disc_reader.h"
#include "platform/linux/recording/libburn_drive.h"
#include "platform/linux/recording/libburn_iso_stream.h"
#include "platform/linux/recording/libburn_jobs.h"
#include "platform/linux/recording/recorder_identity.h"

namespace linuxplatform {

using platform::JobOutcome;
using platform::ServiceResult;
using platform::ServiceStatus;

// Lists optical recorders and runs burn, erase, eject and read-back jobs on them through libburn.
// A listing stores an identity for each address it finds; a job first compares that stored
// identity with the current one, then grabs the drive for itself and hands it to the code that
// does the work. Until a listing has succeeded, the jobs are therefore refused. The stored
// identities have their own mutex, which is not held together with the libburn lock here.
LibburnRecordingService::LibburnRecordingService(LibburnOptions options) : options_(std::move(options)) {}

// The scan leaves every drive unlocked again, so that only a job's grab holds one.
ServiceResult<std::vector<std::string>> LibburnRecordingService::addresses() {
  // Failing here also keeps listRecorders() from storing identities, so the jobs find no listed
  // address and stop before they reach libburn.
  if (!library_.ready()) return {ServiceStatus::failure(LibburnLibrary::initFailure()), {}};
  std::vector<std::string> ids;
  if (options_.scanSystemDrives) {
    std::unique_lock guard(library_.lock());
    burn::burn_drive_info* infos = nullptr;
    unsigned int count = 0;
    int done = 0;
    // burn_drive_scan() returns 0 while the scan is still running, so the inner loop polls it to
    // its end with the lock held. The outer retry covers only a scan refused because a drive is
    // busy.
    const auto complaint = library_.startWhenFree(guard, [&]() {
      while ((done = burn::burn_drive_scan(&infos, &count)) == 0) {
      }
    });
    if (done < 0) {
      return {ServiceStatus::failure(complaint.text.empty() ? "The drives cannot be listed." : complaint.text), {}};
    }
    for (unsigned int i = 0; i < count; ++i) {
      std::vector<char> address(BURN_DRIVE_ADR_LEN);
      // The address is copied into ids before the entry is forgotten, as the entry must not be
      // used after that. An entry without an address is skipped but still released.
      if (burn::burn_drive_get_adr(&infos[i], address.data()) > 0) ids.emplace_back(address.data());
      burn::burn_drive_info_forget(&infos[i], 0);
    }
    burn::burn_drive_info_free(infos);
  }
  // Pseudo-drives need no scan: with scanSystemDrives off they are the whole list.
  ids.insert(ids.end(), options_.pseudoDrives.begin(), options_.pseudoDrives.end());
  return {ServiceStatus::success(), ids};
}

// Grabbing a drive already makes this process its only user: the client name has no use here.
ServiceResult<std::vector<platform::RecorderInfo>> LibburnRecordingService::listRecorders(const std::string&) {
  auto listed = addresses();
  if (!listed.ok()) return {listed.status, {}};
  std::vector<platform::RecorderInfo> recorders;
  std::map<std::string, std::string> identities;
  for (const std::string& address : listed.value) {
    // The identity is taken before the grab and kept even if the grab fails, so a drive that is
    // busy now can still be addressed by a later job. If the drive is exchanged in between, the
    // older identity is stored and later jobs are refused rather than sent to the new drive.
    identities[address] = recorderIdentity(address);
    auto grabbed = LibburnDrive::grab(library_, address);
    // A drive that cannot be opened cannot be described: it is left out, the others stay.
    if (!grabbed.ok()) continue;
    LibburnDrive& drive = *grabbed.value;
    platform::RecorderInfo info;
    info.uniqueId = address;
    info.mountPath = drive.mountPath();
    info.vendorId = drive.vendorId();
    info.productId = drive.productId();
    // Declared after grabbed, so it unlocks before the drive object is destroyed at the end of
    // each round. The mutex is not recursive: code that locks it again on this thread would hang.
    const std::lock_guard guard(library_.lock());
    // Without readable figures the recorder is still listed, with the sector counts left at their
    // defaults.
    if (const auto figures = mediaFigures(drive.drive()); figures.ok()) {
      info.totalSectors = static_cast<std::int64_t>(figures.value.total);
      info.freeSectors = static_cast<std::int64_t>(figures.value.free);
    }
    info.supported = drive.writesDiscs();
    recorders.push_back(info);
  }
  {
    const std::lock_guard guard(listedMutex_);
    // The map is replaced as a whole, so an address missing from this listing is refused from now
    // on. A listing that failed returned earlier and left the previous map in force.
    listed_ = std::move(identities);
  }
  return {ServiceStatus::success(), recorders};
}

// Looks the address up and works out its identity afresh. If "/dev/sr0" was listed for one place
// on the bus and now leads to another, the two strings differ and the result is ENODEV.
ServiceStatus LibburnRecordingService::stillListed(const std::string& address) {
  const std::lock_guard guard(listedMutex_);
  const auto listed = listed_.find(address);
  // The test for end() must come first, as the others read the entry. An empty stored identity is
  // refused on its own, since it would equal the empty result for an address where nothing is
  // there.
  if (listed == listed_.end() || listed->second.empty() || listed->second != recorderIdentity(address)) {
    return ServiceStatus::failure(errnoMessage(ENODEV));
  }
  return ServiceStatus::success();
}

JobOutcome LibburnRecordingService::burn(const platform::BurnRequest& request, const platform::CancelToken& cancel) {
  if (const ServiceStatus listed = stillListed(request.recorderId); !listed.ok) return JobOutcome::failed(listed.text);
  auto grabbed = LibburnDrive::grab(library_, request.recorderId);
  if (!grabbed.ok()) return JobOutcome::failed(grabbed.status.text);
  // The image is opened before writeIso() starts, so an unreadable file ends the job with the disc
  // unwritten. The lock is not held here because writeIso() takes it itself.
  auto iso = LibburnIsoStream::open(request.isoPath);
  if (!iso.ok()) return JobOutcome::failed(iso.status.text);
  return writeIso(*grabbed.value, *iso.value, cancel);
}

JobOutcome LibburnRecordingService::erase(const platform::EraseRequest& request, const platform::CancelToken& cancel) {
  if (const ServiceStatus listed = stillListed(request.recorderId); !listed.ok) return JobOutcome::failed(listed.text);
  auto grabbed = LibburnDrive::grab(library_, request.recorderId);
  if (!grabbed.ok()) return JobOutcome::failed(grabbed.status.text);
  return eraseDisc(*grabbed.value, cancel);
}

ServiceStatus LibburnRecordingService::eject(const std::string& recorderId, const std::string&) {
  if (ServiceStatus listed = stillListed(recorderId); !listed.ok) return listed;
  auto grabbed = LibburnDrive::grab(library_, recorderId);
  if (!grabbed.ok()) return grabbed.status;
  // Only a request is made here; grabbed goes out of scope after the result is built, so success
  // does not report on the tray's movement.
  grabbed.value->ejectOnRelease();
  return ServiceStatus::success();
}

// The drive is grabbed anew: libburn then sees the disc as the burn left it.
ServiceResult<std::unique_ptr<platform::DiscReader>> LibburnRecordingService::openReadBack(
    const std::string& recorderId, const std::string&) {
  if (const ServiceStatus listed = stillListed(recorderId); !listed.ok) return {listed, nullptr};
  auto grabbed = LibburnDrive::grab(library_, recorderId);
  if (!grabbed.ok()) return {grabbed.status, nullptr};
  // Ownership of the grabbed drive moves on to the reader, whereas the other jobs let go of it
  // when they return.
  return LibburnDiscReader::open(std::move(grabbed.value));
}

}  // namespace linuxplatform
