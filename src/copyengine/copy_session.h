// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one driver of a sector copy: it takes a prepared job and owns its copy, the verify that may
// follow, the flush and the close, and tells an observer how it goes. It runs on whatever thread
// its caller steps it on and knows no window, terminal or thread component: the window's worker,
// the command line and the benchmark are adapters that step it and show what it reports.
//
// Its invariant: finished() is told Done only once the destination holds the data, flushed and
// closed with their results looked at (and read back equal, where a verify ran); the close's
// result is the job's.
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "copyengine/chunk_step.h"
#include "copyengine/copy_job.h"
#include "copyengine/rescue_map.h"
#include "copyengine/rescue_passes.h"
#include "copyengine/verify.h"
#include "platform/device_io.h"
#include "platform/outcome.h"

namespace copyengine {

// A save that goes on past what does not read (see rescue_passes.h), with its map beside the image.
struct RescuePlan {
  RescueMap map;  // where it starts: a new map of the source's size, or one read to carry on
  int retries = 0;
  std::string mapPath;                    // IMAGE.map
  platform::DeviceIo* devices = nullptr;  // writes the map
  std::chrono::seconds saveEvery{30};     // the map is written at most this often while it runs
};

// The text of a rescue that ended with bytes unread.
[[nodiscard]] std::string incompleteText(const RescueSummary& summary, const std::string& mapPath);

class CopySession {
 public:
  // Called on the thread that steps the session.
  class Observer {
   public:
    virtual ~Observer() = default;
    // Sectors through the current pass (the copy's, then the verify's, which starts again from
    // 0) after every piece; last marks a pass's final figure.
    virtual void progress(std::int64_t sectors, bool last) = 0;
    // Asked before every piece: true stops the job there. A copy stopped mid-way is left as it is
    // (close() closes it); one stopped in its verify has completed, and is closed as completed.
    virtual bool stopWanted() = 0;
    // Once the copy has completed and its destination is stored, where a verifier was given:
    // whether to read it back now.
    virtual bool verifyWanted() = 0;
    // The job's end, once: Done, or why not.
    virtual void finished(const platform::Outcome& outcome) = 0;
    // A rescue's figures after every step (see RescuePlan).
    virtual void rescued(const RescueSummary& /*summary*/) {}
  };

  CopySession() = default;
  ~CopySession() { close(); }
  CopySession(const CopySession&) = delete;
  CopySession& operator=(const CopySession&) = delete;

  // Takes the prepared job. With a verifier the completed copy is verified when the observer
  // wants it: success only when what was read back is what was copied.
  // With a rescue plan the job is a rescue: every sector is tried, what does not read stays
  // unwritten, and the map is kept beside the image; it ends Done only when everything was read.
  void begin(CopyJob prepared, Direction direction, std::unique_ptr<Verifier> verifier = nullptr,
             std::optional<RescuePlan> rescue = std::nullopt);
  // One piece of the copy or its verify; false once the job has finished or stopped (the
  // observer has been told), and from then on.
  bool step(Observer& observer);
  // Steps until the job has finished or stopped; returns how it ended.
  platform::Outcome run(Observer& observer);
  // Closes whatever the job still holds and drops the verifier. A job that did not finish never
  // tells its destination it completed.
  void close();
  // From any thread: the running job is to stop. A transfer its thread waits for on a device that
  // no longer answers ends at once (BlockHandle::cancelOn), so the step in progress returns; a
  // piece that fails so ends the job as cancelled, as a stop the observer wants does. Nothing
  // once the job has ended: the next job has its own cancel.
  void cancel();

  // The running job; empty handles and buffer when none runs.
  [[nodiscard]] CopyJob& job() { return job_; }
  [[nodiscard]] const CopyJob& job() const { return job_; }
  [[nodiscard]] Direction direction() const { return direction_; }
  // After step() returned false: how the job ended.
  [[nodiscard]] const platform::Outcome& outcome() const { return outcome_; }
  // A rescue's passes and map; nullptr for a copy.
  [[nodiscard]] const RescuePasses* rescue() const { return rescue_ ? &*rescue_ : nullptr; }

 private:
  bool copyPiece(Observer& observer);
  bool verifyPiece(Observer& observer);
  bool rescuePiece(Observer& observer);
  bool rescueEnd(Observer& observer);
  // Stores the image and writes the rescue's map beside it now.
  platform::Status saveMap();
  bool complete(Observer& observer);
  bool finish(Observer& observer, platform::Outcome outcome);
  // The job stops before its end: a copy stopped mid-way is left as it is; one stopped in its
  // verify has completed, and its close counts.
  bool stopped(Observer& observer);
  // Whether the job's cancel was asked for, so that a piece's failure is the cancel's doing.
  [[nodiscard]] bool cancelAsked() const { return job_.cancel && job_.cancel->requested(); }

  CopyJob job_;
  Direction direction_ = Direction::DeviceToFile;
  std::unique_ptr<Verifier> verifier_;
  bool verifying_ = false;
  bool over_ = true;
  platform::Outcome outcome_;
  std::optional<RescuePasses> rescue_;
  std::optional<RescuePlan> plan_;  // its map is the one the passes started from
  std::chrono::steady_clock::time_point mapSaved_;
  std::mutex cancelGuard_;  // the running job's cancel, asked for from other threads
  std::shared_ptr<platform::CancelToken> cancel_;
};

}  // namespace copyengine
