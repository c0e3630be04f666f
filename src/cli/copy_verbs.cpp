// SPDX-License-Identifier: GPL-3.0-or-later
// `save`, `restore` and `iso`: the window's three copies, with its checks and questions, run by the
// copy core on this thread.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "cli/interrupt_watch.h"
#include "cli/printable.h"
#include "cli/progress_line.h"
#include "cli/session.h"
#include "copyengine/copy_session.h"
#include "copyengine/outcome_text.h"
#include "copyengine/prepare.h"
#include "copyengine/rescue_prepare.h"
#include "copyengine/size_question.h"
#include "copyengine/verify.h"
#include "imagefiles/save_name.h"
#include "platform/page_texts.h"

namespace cli {

namespace {

constexpr const char* kCancelled = "Cancelled.";
constexpr const char* kNoSuchDevice =
    "' is no volume, disk or optical drive listed now. `sektoro-cli list` shows them (raw devices need "
    "administrator rights).";

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

const char* phaseName(copyengine::RescuePhase phase) {
  switch (phase) {
    case copyengine::RescuePhase::Copying:
      return "copying";
    case copyengine::RescuePhase::Trimming:
      return "trimming";
    case copyengine::RescuePhase::Scraping:
      return "scraping";
    case copyengine::RescuePhase::Retrying:
      return "retrying";
    case copyengine::RescuePhase::Finished:
      break;
  }
  return "finished";
}

// What the rescue's picture shows, on one line.
std::string rescueFigures(const copyengine::RescueSummary& summary) {
  return "rescued " + byteText(summary.rescued) + ", bad areas " + std::to_string(summary.unreadAreas) + ", bad " +
         byteText(summary.badBytes) + ", " + phaseName(summary.phase) + " pass " + std::to_string(summary.pass) +
         ", read errors " + std::to_string(summary.readErrors) + ", last good read " +
         clockText(summary.secondsSinceGoodRead) + " ago";
}

// The command line's adapter over the copy session: a progress line per pass, Ctrl+C as the
// stop, the end as texts on standard error and an exit code.
class TerminalCopy final : public copyengine::CopySession::Observer {
 public:
  TerminalCopy(const Session& session, const copyengine::CopySession& copy, std::uint64_t totalBytes,
               const std::optional<copyengine::VerifyPlan>& plan)
      : session_(session), copy_(copy), sectorBytes_(static_cast<std::uint64_t>(copy.job().sectorbytes)), plan_(plan) {
    line_.emplace(session.console(), session.progressMode(), totalBytes);
  }

  void progress(std::int64_t sectors, bool last) override {
    // The read-back's line ends without a last update, as it always has.
    if (verifying_ && last) return;
    line_->update(static_cast<std::uint64_t>(sectors) * sectorBytes_, secondsSince(started_));
  }

  bool stopWanted() override { return session_.console().interrupted(); }

  bool verifyWanted() override {
    line_->finish();
    verifying_ = true;
    // The read-back covers what the copy moved.
    const std::uint64_t copiedBytes = static_cast<std::uint64_t>(copy_.job().sectorsdone) * sectorBytes_;
    line_.emplace(session_.console(), session_.progressMode(), copiedBytes, "Verifying: ");
    return true;
  }

  void finished(const platform::Outcome& outcome) override {
    line_->finish();
    using Kind = platform::Outcome::Kind;
    switch (outcome.kind) {
      case Kind::Done:
        if (verifying_) {
          session_.note("Verified: what was read back equals what was copied." +
                        (plan_->checksumPath.empty() ? std::string() : " SHA-256 in " + plan_->checksumPath + "."));
        }
        session_.note(copyengine::kCopyCompleted);
        code_ = kExitSuccess;
        return;
      case Kind::Cancelled:
        session_.console().writeError(std::string(kCancelled) +
                                      (verifying_ ? " The copy completed; it was not verified.\n" : "\n"));
        code_ = kExitCancelled;
        return;
      case Kind::Mismatch:
      case Kind::ImageDamaged:
        session_.fail(copyengine::outcomeText(session_.ports().devices, outcome));
        code_ = kExitVerifyMismatch;
        return;
      case Kind::Incomplete:
        static_cast<void>(session_.fail(copyengine::outcomeText(session_.ports().devices, outcome)));
        code_ = kExitIncomplete;
        return;
      case Kind::Refused:
      case Kind::Io:
      case Kind::ShortTransfer:
        code_ = session_.fail(copyengine::outcomeText(session_.ports().devices, outcome));
        return;
    }
  }

  void rescued(const copyengine::RescueSummary& summary) override { line_->setDetail("  " + rescueFigures(summary)); }

  [[nodiscard]] int code() const { return code_; }

 private:
  const Session& session_;
  const copyengine::CopySession& copy_;
  std::uint64_t sectorBytes_;
  const std::optional<copyengine::VerifyPlan>& plan_;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  std::optional<ProgressLine> line_;
  bool verifying_ = false;
  int code_ = kExitFailure;
};

// The prepared job's sectors from its source to its destination, verified when a plan is given;
// the end as the window reports it.
int runJob(const Session& session, jobclock::JobKind kind, copyengine::CopyJob job, copyengine::Direction direction,
           std::uint64_t totalBytes, const std::optional<copyengine::VerifyPlan>& plan,
           std::optional<copyengine::RescuePlan> rescue = std::nullopt) {
  auto awake = session.stayAwake(kind);
  std::unique_ptr<copyengine::Verifier> verifier;
  if (plan) {
    verifier = std::make_unique<copyengine::Verifier>(session.ports().devices, session.ports().hashing, *plan);
    verifier->hashFromStart(job);
  }
  copyengine::CopySession copy;
  copy.begin(std::move(job), direction, std::move(verifier), std::move(rescue));
  TerminalCopy terminal(session, copy, totalBytes, plan);
  {
    const InterruptWatch watch(session.console(), copy);
    static_cast<void>(copy.run(terminal));
  }
  copy.close();
  awake.reset();  // the copy and its verify are over, however they ended
  session.shutdownIfAsked();
  return terminal.code();
}

// The window's checks of a file to be written: it must not exist, its volume must have room and
// its file system must hold a file that large. The name is used as given: no extension is added.
std::optional<int> refusedName(const Session& session, const std::string& name, std::int64_t sizeGb,
                               std::int64_t sizeBytes) {
  const char* refusal = imagefiles::saveNameRefusal(session.ports().devices, session.ports().shell, name, "",
                                                    static_cast<std::int32_t>(sizeGb), static_cast<double>(sizeBytes));
  if (refusal == nullptr) return std::nullopt;
  session.console().writeError(std::string(imagefiles::kRefusalCaption) + ": " + refusal + "\n");
  return kExitFailure;
}

// A file operand that names a device is refused before anything is listed or opened.
std::optional<int> refusedFileOperand(const Session& session, const std::string& path) {
  if (!namesADevice(path)) return std::nullopt;
  session.console().writeError("'" + path + "' names a device, not a file: give the path of an image file.\n");
  return kExitUsage;
}

// Ctrl+C before the job has started: nothing is prepared, nothing is taken offline.
std::optional<int> cancelledBeforeStart(const Session& session) {
  if (!session.console().interrupted()) return std::nullopt;
  session.console().writeError(std::string(kCancelled) + "\n");
  return kExitCancelled;
}

std::optional<copyengine::VerifyPlan> verifyPlanOfSave(const Session& session, copyengine::CopyKind kind,
                                                       const std::string& image) {
  if (!session.options().verify) return std::nullopt;
  return copyengine::saveVerifyPlan(image, copyengine::imageStorageFor(kind, image));
}

// A preparation that did not start the job: what stopped it, as the window shows it.
int notPrepared(const Session& session, const copyengine::Prepared& prepared) {
  return session.fail(copyengine::outcomeText(session.ports().devices, prepared.outcome));
}

// A save or ISO save as a rescue: an image with its map beside it is carried on, a new name is
// checked as a save's is.
int rescueSave(const Session& session, copyengine::CopyKind kind, const std::string& deviceName,
               const std::string& rowText, const copyengine::CopyFigures& figures, const std::string& image,
               std::int64_t sizeGb, std::int64_t sizeBytes) {
  const bool resume = copyengine::rescueToResume(session.ports().devices, image);
  if (!resume) {
    if (const auto refused = refusedName(session, image, sizeGb, sizeBytes)) return *refused;
  }
  if (const auto cancelled = cancelledBeforeStart(session)) return *cancelled;
  copyengine::PreparedRescue prepared =
      copyengine::prepareRescue(session.ports().devices, kind, deviceName, figures, image, session.options().retries);
  if (!prepared.prepared.job) return notPrepared(session, prepared.prepared);
  session.note((resume ? "Carrying on the rescue of " : "Rescuing ") + printable(rowText) + " into " +
               printable(image) + ", its map in " + printable(prepared.plan.mapPath));
  const jobclock::JobKind job =
      kind == copyengine::CopyKind::IsoSave ? jobclock::JobKind::IsoSave : jobclock::JobKind::Save;
  return runJob(session, job, std::move(*prepared.prepared.job), copyengine::Direction::DeviceToFile,
                static_cast<std::uint64_t>(sizeBytes), std::nullopt, std::move(prepared.plan));
}

}  // namespace

int saveImage(const Session& session, const std::string& source, const std::string& image) {
  if (const auto refused = refusedFileOperand(session, image)) return *refused;
  const auto rows = discovery::listDiskRows(session.ports().devices, session.ports().shell);
  const discovery::DiskRow* row = findDiskRow(rows, source, session.naming());
  if (row == nullptr) return session.fail("'" + source + kNoSuchDevice);
  const discovery::DiskEntry& figures = row->figures;
  if (session.options().rescue) {
    return rescueSave(session, copyengine::CopyKind::Save, row->deviceName, row->text,
                      {figures.bytepersector, figures.sectors}, image, figures.drivesize, figures.sizeinbytes);
  }
  if (const auto refused = refusedName(session, image, figures.drivesize, figures.sizeinbytes)) return *refused;

  if (const auto cancelled = cancelledBeforeStart(session)) return *cancelled;
  copyengine::Prepared prepared =
      copyengine::prepareFileSave(session.ports().devices, copyengine::CopyKind::Save, row->deviceName,
                                  {figures.bytepersector, figures.sectors}, image);
  if (!prepared.job) return notPrepared(session, prepared);
  session.note("Saving " + printable(row->text) + " to " + printable(image));
  return runJob(session, jobclock::JobKind::Save, std::move(*prepared.job), copyengine::Direction::DeviceToFile,
                static_cast<std::uint64_t>(figures.sizeinbytes),
                verifyPlanOfSave(session, copyengine::CopyKind::Save, image));
}

int restoreImage(const Session& session, const std::string& image, const std::string& target) {
  if (const auto refused = refusedFileOperand(session, image)) return *refused;
  const auto rows = discovery::listDiskRows(session.ports().devices, session.ports().shell);
  const discovery::DiskRow* row = findDiskRow(rows, target, session.naming());
  if (row == nullptr) return session.fail("'" + target + kNoSuchDevice);
  const std::string imageSeen = session.ports().devices.identityOf(image);
  const std::string targetSeen = session.ports().devices.identityOf(row->deviceName);

  // The image is measured as the window's Browse measures it: a compressed one by what it decodes to.
  // The job reads it through the handle the measure opened, and measures nothing again.
  imagefiles::ImageMeasure measure = imagefiles::measureRestoreImage(session.ports().devices, image);
  if (!measure.unreadable.empty()) return session.fail(measure.unreadable);
  if (!measure.bytes && !measure.sizeUnknown) return session.fail(measure.openText);

  const discovery::DiskEntry& figures = row->figures;
  const std::int64_t imageBytes = measure.bytes.value_or(0);
  if (measure.sizeUnknown) {
    session.note("The image is " + measure.compression +
                 "-compressed and does not record its size, so it is not "
                 "compared with the target's. A restore whose image goes on past the target's end fails.");
  } else if (const char* question = copyengine::sizeQuestion(imageBytes, figures.sizeinbytes)) {
    if (const int answer = session.ask(question); answer != kExitSuccess) return answer;
  }
  if (const auto cancelled = cancelledBeforeStart(session)) return *cancelled;
  // The answer was given about this image and this device: one replaced meanwhile starts nothing.
  if (session.ports().devices.identityOf(image) != imageSeen ||
      session.ports().devices.identityOf(row->deviceName) != targetSeen) {
    return session.fail(platform::kChangedWhileAsked);
  }
  // Read before the target is touched.
  std::optional<copyengine::VerifyPlan> plan;
  if (session.options().verify) {
    plan = copyengine::restoreVerifyPlan(session.ports().devices, image, row->deviceName);
  }
  copyengine::Prepared prepared =
      copyengine::prepareRestore(session.ports().devices, std::move(measure.opened), row->text,
                                 {figures.bytepersector, figures.sectors}, imageSeen);
  if (!prepared.job) return notPrepared(session, prepared);
  session.note("Restoring " + printable(image) + " onto " + printable(row->text));
  // The copy ends with the image when the image is the smaller; one of unknown size is measured by
  // the bytes of its file read.
  std::int64_t total = imageBytes < figures.sizeinbytes ? imageBytes : figures.sizeinbytes;
  if (measure.sizeUnknown) total = prepared.job->progressTotal() * std::int64_t{figures.bytepersector};
  return runJob(session, jobclock::JobKind::Restore, std::move(*prepared.job), copyengine::Direction::FileToDevice,
                static_cast<std::uint64_t>(total), plan);
}

int saveIso(const Session& session, const std::string& drive, const std::string& iso) {
  if (const auto refused = refusedFileOperand(session, iso)) return *refused;
  const auto rows = discovery::listDiscRows(session.ports().devices);
  const discovery::DiscRow* row = findDiscRow(rows, drive, session.naming());
  if (row == nullptr) return session.fail("'" + drive + kNoSuchDevice);
  const discovery::DiscEntry& figures = row->figures;
  const std::int64_t sizeGb = std::stoll(figures.drivesize);
  if (session.options().rescue) {
    return rescueSave(session, copyengine::CopyKind::IsoSave, row->deviceName, row->text,
                      {figures.bytepersector, figures.sectors}, iso, sizeGb, figures.sizeinbytes);
  }
  if (const auto refused = refusedName(session, iso, sizeGb, figures.sizeinbytes)) return *refused;

  if (const auto cancelled = cancelledBeforeStart(session)) return *cancelled;
  copyengine::Prepared prepared =
      copyengine::prepareFileSave(session.ports().devices, copyengine::CopyKind::IsoSave, row->deviceName,
                                  {figures.bytepersector, figures.sectors}, iso);
  if (!prepared.job) return notPrepared(session, prepared);
  session.note("Saving " + printable(row->text) + " to " + printable(iso));
  return runJob(session, jobclock::JobKind::IsoSave, std::move(*prepared.job), copyengine::Direction::DeviceToFile,
                static_cast<std::uint64_t>(figures.sizeinbytes),
                verifyPlanOfSave(session, copyengine::CopyKind::IsoSave, iso));
}

}  // namespace cli
