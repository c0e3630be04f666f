// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The copy runner: owns the running copy's job (CopyJob), its progress mailbox and whether it
// runs, and offers start, cancel and end. The window's worker component runs it; what the window
// shows of it comes back through Events, always on the main thread.
#include <cstdint>
#include <functional>
#include <string>

#include "copyengine/chunk_step.h"
#include "copyengine/copy_job.h"
#include "copyengine/progress_mailbox.h"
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
    std::function<void(std::int32_t sectorsdone)> progress;
  };

  // systemText turns the system's code of a failure into its text.
  CopyRunner(std::function<std::string(platform::ErrorCode)> systemText, Events events);

  // The running copy's job; empty handles and buffer when none runs.
  CopyJob job;
  // Its progress on the way to the main thread (see ProgressMailbox).
  ProgressMailbox mailbox;

  // Main thread: takes the prepared job and starts worker on it, whose OnRun must call run().
  // Refused (false, the job closed) while a copy of this runner is running.
  bool start(CopyJob prepared, Direction direction, worker::TIdThreadComponent& worker);
  // The worker's OnRun: one step of the copy; ends the worker at completion or failure.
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
  std::function<std::string(platform::ErrorCode)> systemText_;
  Events events_;
  Direction direction_ = Direction::DeviceToFile;
  worker::TIdThreadComponent* worker_ = nullptr;
  std::uint64_t ticket_ = 0;
  std::uint64_t lastTicket_ = 0;
};

}  // namespace copyengine
