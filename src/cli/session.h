// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What every verb of the command line works with: the ports, the options, the terminal.
#include <memory>
#include <string>

#include "cli/cli_program.h"
#include "cli/command_line.h"
#include "cli/exit_codes.h"
#include "cli/progress_line.h"
#include "cli/terminal_dialogs.h"
#include "jobclock/job_watch.h"

namespace cli {

// The recording client name the window gives the service.
inline constexpr const char* kClientName = "Sektoro";

class Session {
 public:
  Session(const Environment& environment, const Options& options, TerminalDialogs& dialogs)
      : environment_(environment), options_(options), dialogs_(dialogs) {}

  [[nodiscard]] const platform::Platform& ports() const { return environment_.ports; }
  [[nodiscard]] platform::Console& console() const { return environment_.console; }
  [[nodiscard]] const DeviceNaming& naming() const { return environment_.naming; }
  [[nodiscard]] const Options& options() const { return options_; }

  // A failure or refusal on standard error, as the window's message box captioned "Sektoro"
  // shows it; returns kExitFailure.
  int fail(const std::string& text) const;
  // A note for the reader; nothing with --quiet.
  void note(const std::string& text) const;
  // The question with Yes and No; kExitSuccess on Yes, else the code its No ends with.
  [[nodiscard]] int ask(const std::string& question) const;
  // How progress is shown on this terminal with these options.
  [[nodiscard]] ProgressLine::Mode progressMode() const;
  // The shutdown asked for with --shutdown, at the end of a job that started.
  void shutdownIfAsked() const;
  // Keeps the machine from sleeping until the hold ends; null where the platform has no way.
  [[nodiscard]] std::unique_ptr<platform::StayAwake::Hold> stayAwake(jobclock::JobKind kind) const {
    return ports().stayAwake != nullptr ? ports().stayAwake->hold(jobclock::runningReason(kind)) : nullptr;
  }

 private:
  const Environment& environment_;
  const Options& options_;
  TerminalDialogs& dialogs_;
};

// The verbs; each returns its exit code.
int listDevices(const Session& session);
int saveImage(const Session& session, const std::string& source, const std::string& image);
int restoreImage(const Session& session, const std::string& image, const std::string& target);
int saveIso(const Session& session, const std::string& drive, const std::string& iso);
int burnIso(const Session& session, const std::string& iso, const std::string& recorder);
int eraseDisc(const Session& session, const std::string& recorder);

}  // namespace cli
