// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window's adapter over the copy session: a worker component steps the session, one piece
// per run, and what the session reports reaches the window on the main thread (progress through
// the mailbox, the end with the worker waiting). It also keeps the job slot of pages 0 to 2:
// whether a copy runs, and the number of the one that does.
#include <cstdint>
#include <functional>
#include <memory>

#include "copyengine/chunk_step.h"
#include "copyengine/copy_job.h"
#include "copyengine/copy_session.h"
#include "copyengine/progress_mailbox.h"
#include "copyengine/verify.h"
#include "platform/bar_scale.h"
#include "platform/main_thread.h"
#include "platform/outcome.h"
#include "platform/worker/id_thread_component.h"

namespace faqja1 {

class CopyRunner final : private copyengine::CopySession::Observer {
 public:
  struct Events {
    // The job failed; the worker waits until this has returned.
    std::function<void(const platform::Outcome& outcome)> failed;
    // The job completed and its destination holds the data; the worker waits until this has
    // returned.
    std::function<void()> completed;
    // Progress in sectors done: the latest figure, never more than one delivery pending.
    std::function<void(std::int64_t sectorsdone)> progress;
    // Once the copy has completed and its destination is stored: whether to verify it now (the
    // Verify box is read then). The worker waits for the answer.
    std::function<bool()> verifyWanted;
  };

  explicit CopyRunner(Events events) : events_(std::move(events)) {}

  // The running copy; its job has empty handles and buffer when none runs.
  copyengine::CopySession session;
  // Its progress on the way to the main thread (see ProgressMailbox).
  copyengine::ProgressMailbox mailbox;
  // How its sector figures map onto the progress bar; set at start.
  platform::BarScale scale;

  // Main thread: takes the prepared job and starts worker on it, whose OnRun must call run().
  // Refused (false, the job closed) while a copy of this runner is running.
  bool start(copyengine::CopyJob prepared, copyengine::Direction direction, worker::TIdThreadComponent& worker,
             platform::MainThread& mainThread, std::unique_ptr<copyengine::Verifier> verifier = nullptr);
  // The worker's OnRun: one piece of the copy or its verify; ends the worker at its end.
  void run();
  // Main thread: the number of the running job, 0 when none runs. Each start takes a new one.
  [[nodiscard]] std::uint64_t ticket() const { return ticket_; }
  [[nodiscard]] bool running() const { return ticket_ != 0; }
  // Main thread: stops the job of that number after its piece in progress, whose transfers end at
  // once where they wait on the device (see CopySession::cancel); nothing when that job has ended
  // meanwhile (another may run now).
  void cancel(std::uint64_t ticket);
  // Main thread, from the worker's end handler: closes the job and marks the runner free.
  void end();

 private:
  void progress(std::int64_t sectors, bool last) override;
  // The worker's Stop ends the runs: the session is simply not stepped again.
  bool stopWanted() override { return false; }
  bool verifyWanted() override;
  void finished(const platform::Outcome& outcome) override;

  Events events_;
  worker::TIdThreadComponent* worker_ = nullptr;
  platform::MainThread* mainThread_ = nullptr;
  std::uint64_t ticket_ = 0;
  std::uint64_t lastTicket_ = 0;
  // Worker: where the copy's bar counted the compressed file's bytes (its size unknown), the
  // read-back's sectors are put onto that same bar: these many sectors read back fill it.
  std::int64_t readBackFills_ = 0;
};

}  // namespace faqja1
