// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The copy runner: owns the running copy's job (CopyJob), its progress mailbox and whether it
// runs, and offers start, cancel and end. The window's worker component runs it; what the window
// shows of it comes back through Events, always on the main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "copyengine/chunk_step.h"
#include "copyengine/copy_job.h"
#include "copyengine/progress_mailbox.h"
#include "copyengine/verify.h"
#include "platform/bar_scale.h"
#include "platform/worker/id_thread_component.h"

namespace copyengine {

class CopyRunner {
 public:
  struct Events {
    // The job failed; the worker waits until this has returned.
    std::function<void(const std::string& text)> failed;
    // The job completed and its destination holds the data; the worker waits until this has
    // returned.
    std::function<void()> completed;
    // Progress in sectors done: the latest figure, never more than one delivery pending.
    std::function<void(std::int64_t sectorsdone)> progress;
    // Once the copy has completed and its destination is stored: whether to verify it now (the
    // Verify box is read then). The worker waits for the answer.
    std::function<bool()> verifyWanted;
  };

  // systemText turns the system's code of a failure into its text.
  CopyRunner(std::function<std::string(platform::ErrorCode)> systemText, Events events);

  // The running copy's job; empty handles and buffer when none runs.
  CopyJob job;
  // Its progress on the way to the main thread (see ProgressMailbox).
  ProgressMailbox mailbox;
  // How its sector figures map onto the progress bar; set at start.
  platform::BarScale scale;

  // Main thread: takes the prepared job and starts worker on it, whose OnRun must call run().
  // Refused (false, the job closed) while a copy of this runner is running. With a verifier the
  // completed copy is verified when verifyWanted says so: a second pass of the bar, and success
  // only when what was read back is what was copied.
  bool start(CopyJob prepared, Direction direction, worker::TIdThreadComponent& worker,
             std::unique_ptr<Verifier> verifier = nullptr);
  // The worker's OnRun: one step of the copy or its verify; ends the worker at completion or
  // failure.
  void run(worker::TIdThreadComponent& worker);
  // Main thread: the number of the running job, 0 when none runs. Each start takes a new one.
  [[nodiscard]] std::uint64_t ticket() const { return ticket_; }
  [[nodiscard]] bool running() const { return ticket_ != 0; }
  // Main thread: stops the job of that number after its chunk in progress; nothing when that job
  // has ended meanwhile (another may run now).
  void cancel(std::uint64_t ticket);
  // Main thread, from the worker's end handler: closes the job and marks the runner free.
  void end();

 private:
  void verifyStep(worker::TIdThreadComponent& worker);
  void deliver(std::int64_t figure, bool last);
  void complete(worker::TIdThreadComponent& worker);
  void fail(worker::TIdThreadComponent& worker, const std::string& text);

  std::function<std::string(platform::ErrorCode)> systemText_;
  Events events_;
  Direction direction_ = Direction::DeviceToFile;
  worker::TIdThreadComponent* worker_ = nullptr;
  std::unique_ptr<Verifier> verifier_;
  bool verifying_ = false;  // worker only, after the copy completed
  std::uint64_t ticket_ = 0;
  std::uint64_t lastTicket_ = 0;
};

}  // namespace copyengine
