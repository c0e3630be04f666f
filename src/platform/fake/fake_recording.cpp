// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/fake/fake_recording.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <utility>

#include "platform/fake/fake_devices.h"

namespace fake {

using platform::JobOutcome;
using platform::ServiceResult;
using platform::ServiceStatus;

namespace {

// Plays a disc recording service over a list of scripted recorders. A job logs its call, finds its
// recorder by id and then follows that recorder's scripted outcome; a burn that ends well copies
// the ISO's bytes to the recorder's disc, which a reader opened later serves back by sector. Jobs
// and the test meet through one mutex and condition variable: a job raises a flag when it is held
// or paused, and the test sets another to let it go on, which the job clears as it leaves.
constexpr const char* kNoRecorder = "No such recorder.";
constexpr const char* kNoIso = "The system cannot find the file specified.";
constexpr const char* kPastTheEnd = "The sector requested is past the end of the written disc.";
constexpr std::int32_t kWriteSpeed = 3600;
// Nothing here notifies the condition variable when a cancel comes, so a held job wakes this often
// to look at its token.
constexpr auto kPoll = std::chrono::milliseconds(5);

}  // namespace

ServiceResult<std::vector<platform::RecorderInfo>> FakeRecordingService::listRecorders(const std::string& clientName) {
  log("listRecorders(" + clientName + ")");
  ++listings;
  std::vector<platform::RecorderInfo> list;
  for (const FakeRecorder& r : recorders) {
    // Left out of the listing only: a burn, erase or eject that names its id still finds it.
    if (!r.describable) continue;
    platform::RecorderInfo info;
    info.uniqueId = r.uniqueId;
    info.mountPath = r.mountPath;
    info.vendorId = r.vendorId;
    info.productId = r.productId;
    info.totalSectors = r.mediaPresent ? r.totalSectors : 0;
    info.freeSectors = r.mediaPresent ? r.freeSectors : 0;
    info.supported = r.supported;
    list.push_back(info);
  }
  return {ServiceStatus::success(), list};
}

JobOutcome FakeRecordingService::burn(const platform::BurnRequest& request, const platform::CancelToken& cancel) {
  log("burn(" + request.recorderId + "," + request.isoPath + "," + request.clientName + ")");
  FakeRecorder* r = find(request.recorderId);
  if (r == nullptr) return JobOutcome::failed(kNoRecorder);
  if (std::find(unreadableIsos.begin(), unreadableIsos.end(), request.isoPath) != unreadableIsos.end()) {
    return JobOutcome::failed(kNoIso);
  }
  if (pauseBeforeWrite) {
    std::unique_lock lock(mutex_);
    paused_ = true;
    changed_.notify_all();
    // This wait does not look at the token, so a cancel during the pause takes effect only after
    // resumeWrite(), at the check below. A resumeWrite() that came earlier is still remembered and
    // lets the burn straight through.
    changed_.wait(lock, [this]() { return resumed_; });
    paused_ = false;
    // Used up here, so that the next burn pauses again.
    resumed_ = false;
  }
  // The write begins only if no cancel came first.
  if (cancel.requested()) return JobOutcome::cancelled();
  log("write");
  r->askedToVerify = request.verify;
  JobOutcome outcome;
  switch (r->writeOutcome) {
    case Outcome::Success:
      break;
    case Outcome::Failure:
      outcome = JobOutcome::failed(r->failureText);
      break;
    case Outcome::Hold:
      if (hold(cancel)) outcome = JobOutcome::cancelled();
      break;
  }
  // A failed or cancelled write leaves the disc and the list of written ISOs from earlier burns as
  // they were.
  if (outcome.end == platform::JobEnd::Done) {
    r->writtenIsos.push_back(request.isoPath);
    writeDisc(*r, request.isoPath);
    // Comes after the disc is written, so a burn that fails its check still leaves its bytes,
    // decayed one included, to be read back.
    if (checksWhileWriting && request.verify && r->decayedByte) outcome = JobOutcome::failed(verifyFailureText);
  }
  // Set for failed and cancelled writes too; the returns above, before the write began, go without
  // it.
  outcome.writeSpeed = kWriteSpeed;
  return outcome;
}

JobOutcome FakeRecordingService::erase(const platform::EraseRequest& request, const platform::CancelToken& cancel) {
  log("erase(" + request.recorderId + "," + request.clientName + ")");
  FakeRecorder* r = find(request.recorderId);
  if (r == nullptr) return JobOutcome::failed(kNoRecorder);
  if (cancel.requested()) return JobOutcome::cancelled();
  ++r->erases;
  if (r->eraseOutcome == Outcome::Failure) return JobOutcome::failed(r->failureText);
  // A quick erase cannot be stopped once it runs: a cancel while it is held changes nothing.
  if (r->eraseOutcome == Outcome::Hold) {
    // A token nobody else can reach, so only release() ends the hold.
    const platform::CancelToken never;
    hold(never);
  }
  r->freeSectors = r->totalSectors;
  return JobOutcome::done();
}

ServiceStatus FakeRecordingService::eject(const std::string& recorderId, const std::string& clientName) {
  log("eject(" + recorderId + "," + clientName + ")");
  FakeRecorder* r = find(recorderId);
  if (r == nullptr) return ServiceStatus::failure(kNoRecorder);
  ++r->ejects;
  return ServiceStatus::success();
}

void FakeRecordingService::writeDisc(FakeRecorder& recorder, const std::string& isoPath) {
  // Cleared before the source is looked up, so a burn without a file leaves an empty disc instead
  // of the previous one's bytes.
  recorder.disc.clear();
  if (files == nullptr) return;
  const Medium* iso = files->find(isoPath);
  if (iso == nullptr) return;
  {
    const std::lock_guard lock(files->mutex);
    recorder.disc = iso->contents();
  }
  const auto sector = static_cast<std::size_t>(platform::kDiscSectorBytes);
  // Rounds up to whole sectors and fills with zeros: if a sector is 2048 bytes, 5000 bytes become
  // 6144, while 0 and 4096 stay as they are.
  recorder.disc.resize((recorder.disc.size() + sector - 1) / sector * sector, 0);
  if (recorder.decayedByte && *recorder.decayedByte < recorder.disc.size()) {
    // Flipping all bits makes the byte differ whatever it held, 0x00 becoming 0xff. It may also
    // fall in the padding.
    recorder.disc[static_cast<std::size_t>(*recorder.decayedByte)] ^= 0xff;
  }
}

// Reads the recorder's disc as the last burn left it.
class FakeRecordingService::Reader : public platform::DiscReader {
 public:
  Reader(FakeRecordingService& service, std::string recorderId)
      : service_(service), recorderId_(std::move(recorderId)) {}

  ServiceStatus read(std::int64_t first, std::int32_t count, std::uint8_t* buffer) override {
    // Looked up by id at each read, since a kept pointer would dangle once the list of recorders
    // grew.
    FakeRecorder* r = service_.find(recorderId_);
    if (r == nullptr) return ServiceStatus::failure(kNoRecorder);
    service_.log("read(" + std::to_string(first) + "," + std::to_string(count) + ")");
    ++r->sectorReads;
    if (r->readOutcome == Outcome::Failure) return ServiceStatus::failure(r->failureText);
    // The count was raised just above and belongs to the recorder, not to this reader, so a second
    // reader on the same recorder is not held again.
    if (r->readOutcome == Outcome::Hold && r->sectorReads == 1) {
      const platform::CancelToken never;
      service_.hold(never);
    }
    const auto sector = static_cast<std::size_t>(platform::kDiscSectorBytes);
    const auto from = static_cast<std::size_t>(first) * sector;
    const auto bytes = static_cast<std::size_t>(count) * sector;
    // On a disc of 3 sectors, reading 1 from sector 2 passes and reading 2 from there fails with
    // nothing copied.
    if (first < 0 || count < 0 || from + bytes > r->disc.size()) return ServiceStatus::failure(kPastTheEnd);
    std::memcpy(buffer, r->disc.data() + from, bytes);
    return ServiceStatus::success();
  }

 private:
  FakeRecordingService& service_;
  std::string recorderId_;
};

ServiceResult<std::unique_ptr<platform::DiscReader>> FakeRecordingService::openReadBack(const std::string& recorderId,
                                                                                        const std::string& clientName) {
  log("openReadBack(" + recorderId + "," + clientName + ")");
  FakeRecorder* r = find(recorderId);
  if (r == nullptr) return {ServiceStatus::failure(kNoRecorder), nullptr};
  // Success with a null reader is how a caller learns that this recorder cannot read back, as
  // distinct from an unknown id, which fails.
  if (!r->readsBack) return {ServiceStatus::success(), nullptr};
  return {ServiceStatus::success(), std::make_unique<Reader>(*this, recorderId)};
}

FakeRecorder* FakeRecordingService::find(const std::string& uniqueId) {
  const auto it = std::find_if(recorders.begin(), recorders.end(),
                               [&uniqueId](const FakeRecorder& r) { return r.uniqueId == uniqueId; });
  // Points into the vector, so it holds only until recorders are added or removed. Of two with the
  // same id the first is found.
  return it == recorders.end() ? nullptr : &*it;
}

void FakeRecordingService::log(const std::string& call) {
  const std::lock_guard lock(mutex_);
  calls.push_back(call);
}

std::vector<std::string> FakeRecordingService::callLog() {
  const std::lock_guard lock(mutex_);
  return calls;
}

bool FakeRecordingService::hold(const platform::CancelToken& cancel) {
  std::unique_lock lock(mutex_);
  held_ = true;
  changed_.notify_all();
  bool cancelled = false;
  for (;;) {
    // Looked at before the token, so when a release and a cancel are both there the job ends as
    // done. A release() made before the hold counts too.
    if (released_) break;
    if (cancel.requested()) {
      cancelled = true;
      break;
    }
    // Gives up the mutex while waiting, without which release() could never set its flag.
    changed_.wait_for(lock, kPoll);
  }
  held_ = false;
  released_ = false;
  return cancelled;
}

bool FakeRecordingService::waitUntilHeld(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [this]() { return held_; });
}

bool FakeRecordingService::waitUntilPausedBeforeWrite(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [this]() { return paused_; });
}

void FakeRecordingService::release() {
  const std::lock_guard lock(mutex_);
  released_ = true;
  changed_.notify_all();
}

void FakeRecordingService::resumeWrite() {
  const std::lock_guard lock(mutex_);
  resumed_ = true;
  changed_.notify_all();
}

}  // namespace fake
