// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A recording service with scripted recorders, media and outcomes; every call is recorded.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/recording.h"

namespace fake {

class FakeDeviceIo;

// Hold: the job waits until it is cancelled (it then ends as cancelled) or released by the test
// (it then ends as done).
enum class Outcome { Success, Failure, Hold };

struct FakeRecorder {
  std::string uniqueId;
  std::string mountPath;  // e.g. "E:\\"; empty when the volume has none
  std::string vendorId;
  std::string productId;
  std::int64_t totalSectors = 0;  // 0 with freeSectors 0: no medium
  std::int64_t freeSectors = 0;
  bool supported = true;
  bool mediaPresent = true;  // false: the figures are not delivered
  bool describable = true;   // false: the service cannot describe it, and the listing leaves it out
  Outcome writeOutcome = Outcome::Success;
  Outcome eraseOutcome = Outcome::Success;
  std::string failureText = "The media is not writable.";
  // Reading the disc back: false when the service cannot; Failure fails every read with
  // failureText; Hold holds the first read until the test releases it.
  bool readsBack = true;
  Outcome readOutcome = Outcome::Success;
  // A byte of the disc that no longer holds what was written by the time it is read back.
  std::optional<std::uint64_t> decayedByte;
  // What happened to it.
  int ejects = 0;
  int erases = 0;
  std::vector<std::string> writtenIsos;
  std::vector<std::uint8_t> disc;  // the bytes the last burn wrote: the ISO file's, in whole sectors
  int sectorReads = 0;             // reads of the disc back
  bool askedToVerify = false;      // the last burn's request asked the service to check it
};

class FakeRecordingService : public platform::RecordingService {
 public:
  std::vector<FakeRecorder> recorders;
  // Every call made on the service, e.g. "burn(id-a,/isos/a.iso,Sektoro)", in order.
  std::vector<std::string> calls;
  // How many times the recorders were listed.
  int listings = 0;
  // ISO paths that cannot be opened.
  std::vector<std::string> unreadableIsos;
  // When set, a burn stops just before its write begins until resumeWrite().
  bool pauseBeforeWrite = false;
  // Where a burn reads the ISO file's bytes from (the fake platform's files); without it, or
  // without the file there, the disc gets no bytes.
  FakeDeviceIo* files = nullptr;
  // A service that checks a disc while it writes it, as the Windows one does: a burn asked to
  // verify a disc with a decayed byte fails with verifyFailureText.
  bool checksWhileWriting = false;
  std::string verifyFailureText = "The media failed verification.";

  platform::ServiceResult<std::vector<platform::RecorderInfo>> listRecorders(const std::string& clientName) override;
  platform::JobOutcome burn(const platform::BurnRequest& request, const platform::CancelToken& cancel) override;
  platform::JobOutcome erase(const platform::EraseRequest& request, const platform::CancelToken& cancel) override;
  platform::ServiceStatus eject(const std::string& recorderId, const std::string& clientName) override;
  [[nodiscard]] bool verifiesWhileWriting() const override { return checksWhileWriting; }
  platform::ServiceResult<std::unique_ptr<platform::DiscReader>> openReadBack(const std::string& recorderId,
                                                                              const std::string& clientName) override;

  [[nodiscard]] std::vector<std::string> callLog();
  // Blocks until a job is held (Outcome::Hold) or paused before its write; false when that did
  // not come within limit.
  [[nodiscard]] bool waitUntilHeld(std::chrono::milliseconds limit = std::chrono::seconds(120));
  [[nodiscard]] bool waitUntilPausedBeforeWrite(std::chrono::milliseconds limit = std::chrono::seconds(120));
  // Lets a held job end as done, or a paused burn go on to its write.
  void release();
  void resumeWrite();

 private:
  class Reader;
  FakeRecorder* find(const std::string& uniqueId);
  // The ISO file's bytes padded to whole sectors, with the decayed byte spoilt.
  void writeDisc(FakeRecorder& recorder, const std::string& isoPath);
  void log(const std::string& call);
  // Waits until released or cancelled; true when cancelled.
  bool hold(const platform::CancelToken& cancel);

  std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false;
  bool released_ = false;
  bool paused_ = false;
  bool resumed_ = false;
};

}  // namespace fake
