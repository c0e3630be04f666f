// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/fake/fake_recording.h"

#include <algorithm>
#include <chrono>

namespace fake {

using platform::JobOutcome;
using platform::ServiceResult;
using platform::ServiceStatus;

namespace {

constexpr const char* kNoRecorder = "No such recorder.";
constexpr const char* kNoIso = "The system cannot find the file specified.";
constexpr std::int32_t kWriteSpeed = 3600;
constexpr auto kPoll = std::chrono::milliseconds(5);

}  // namespace

ServiceResult<std::vector<platform::RecorderInfo>> FakeRecordingService::listRecorders(const std::string& clientName) {
  log("listRecorders(" + clientName + ")");
  ++listings;
  std::vector<platform::RecorderInfo> list;
  for (const FakeRecorder& r : recorders) {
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
    changed_.wait(lock, [this]() { return resumed_; });
    paused_ = false;
    resumed_ = false;
  }
  // The write begins only if no cancel came first.
  if (cancel.requested()) return JobOutcome::cancelled();
  log("write");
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
  if (outcome.end == platform::JobEnd::Done) r->writtenIsos.push_back(request.isoPath);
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

FakeRecorder* FakeRecordingService::find(const std::string& uniqueId) {
  const auto it = std::find_if(recorders.begin(), recorders.end(),
                               [&uniqueId](const FakeRecorder& r) { return r.uniqueId == uniqueId; });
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
    if (released_) break;
    if (cancel.requested()) {
      cancelled = true;
      break;
    }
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
