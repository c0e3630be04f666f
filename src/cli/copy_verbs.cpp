// SPDX-License-Identifier: GPL-3.0-or-later
// `save`, `restore` and `iso`: the window's three copies, with its checks and questions, run by the
// copy core on this thread.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "cli/session.h"
#include "copyengine/copy_core.h"
#include "copyengine/prepare.h"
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

// A failed verify that found the data different (exit 4), not a read-back the system refused.
bool isMismatch(const std::string& text, const copyengine::VerifyPlan& plan) {
  const std::string sectorText = copyengine::differingSectorText(0);
  const std::string sectorPrefix = sectorText.substr(0, sectorText.find('0'));
  return text == copyengine::kUnlocatedDifference || text.rfind(sectorPrefix, 0) == 0 ||
         (!plan.expectedFrom.empty() && text == copyengine::damagedImageText(plan.expectedFrom));
}

// After a completed copy: the destination read back past the caches, hashed and compared, with
// a second pass of progress. Ctrl+C stops it; the copy itself has completed.
int verifyCopy(const Session& session, copyengine::CopyJob& job, copyengine::Direction direction,
               copyengine::Verifier& verifier, const copyengine::VerifyPlan& plan,
               std::chrono::steady_clock::time_point started) {
  const auto sectorBytes = static_cast<std::uint64_t>(job.sectorbytes);
  ProgressLine line(session.console(), session.progressMode(),
                    static_cast<std::uint64_t>(job.sectorsdone) * sectorBytes, "Verifying: ");
  for (;;) {
    if (session.console().interrupted()) {
      line.finish();
      session.console().writeError(std::string(kCancelled) + " The copy completed; it was not verified.\n");
      if (const platform::Status closed = copyengine::finishCopy(job, direction); !closed.ok()) {
        return session.fail(session.ports().devices.systemMessage(closed));
      }
      return kExitCancelled;
    }
    const copyengine::Verifier::Step step = verifier.step(job, direction);
    switch (step.kind) {
      case copyengine::Verifier::Kind::Continue:
        line.update(static_cast<std::uint64_t>(step.sectors) * sectorBytes, secondsSince(started));
        continue;
      case copyengine::Verifier::Kind::Verified:
        line.finish();
        if (const platform::Status closed = copyengine::finishCopy(job, direction); !closed.ok()) {
          return session.fail(session.ports().devices.systemMessage(closed));
        }
        session.note("Verified: what was read back equals what was copied." +
                     (plan.checksumPath.empty() ? std::string() : " SHA-256 in " + plan.checksumPath + "."));
        session.note(copyengine::kCopyCompleted);
        return kExitSuccess;
      case copyengine::Verifier::Kind::Failed:
        line.finish();
        session.fail(step.text);
        return isMismatch(step.text, plan) ? kExitVerifyMismatch : kExitFailure;
    }
  }
}

// The prepared job's sectors from its source to its destination, verified when a plan is given;
// the end as the window reports it.
int runJob(const Session& session, jobclock::JobKind kind, copyengine::CopyJob job, copyengine::Direction direction,
           std::uint64_t totalBytes, const std::optional<copyengine::VerifyPlan>& plan) {
  auto awake = session.stayAwake(kind);
  std::unique_ptr<copyengine::Verifier> verifier;
  if (plan) {
    verifier = std::make_unique<copyengine::Verifier>(session.ports().devices, session.ports().hashing, *plan);
    verifier->hashFromStart(job);
  }
  const auto started = std::chrono::steady_clock::now();
  ProgressLine line(session.console(), session.progressMode(), totalBytes);
  const auto sectorBytes = static_cast<std::uint64_t>(job.sectorbytes);
  const copyengine::StepOutcome outcome = copyengine::runCopy(
      job, direction,
      [&](auto sectorsdone) {
        line.update(static_cast<std::uint64_t>(sectorsdone) * sectorBytes, secondsSince(started));
      },
      [&session]() { return session.console().interrupted(); });
  line.finish();

  int code = kExitFailure;
  switch (outcome.kind) {
    case copyengine::StepOutcome::Kind::Complete:
      if (verifier) {
        code = verifyCopy(session, job, direction, *verifier, *plan, started);
      } else if (const platform::Status closed = copyengine::finishCopy(job, direction); !closed.ok()) {
        code = session.fail(session.ports().devices.systemMessage(closed));
      } else {
        session.note(copyengine::kCopyCompleted);
        code = kExitSuccess;
      }
      break;
    case copyengine::StepOutcome::Kind::Continue:
      session.console().writeError(std::string(kCancelled) + "\n");
      code = kExitCancelled;
      break;
    case copyengine::StepOutcome::Kind::Failed:
      code = session.fail(session.ports().devices.systemMessage(outcome.error));
      break;
    case copyengine::StepOutcome::Kind::ShortTransfer:
      code = session.fail(copyengine::kShortTransfer);
      break;
  }
  verifier.reset();
  copyengine::closeJob(job);
  awake.reset();  // the copy and its verify are over, however they ended
  session.shutdownIfAsked();
  return code;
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

std::optional<copyengine::VerifyPlan> verifyPlanOfSave(const Session& session, const std::string& image) {
  if (!session.options().verify) return std::nullopt;
  return copyengine::saveVerifyPlan(image);
}

copyengine::CopyFigures figuresOf(std::int64_t sectorSize, std::int64_t sectors) {
  return {std::to_string(sectorSize), std::to_string(sectors)};
}

}  // namespace

int saveImage(const Session& session, const std::string& source, const std::string& image) {
  if (const auto refused = refusedFileOperand(session, image)) return *refused;
  const auto rows = discovery::listDiskRows(session.ports().devices, session.ports().shell);
  const discovery::DiskRow* row = findDiskRow(rows, source, session.naming());
  if (row == nullptr) return session.fail("'" + source + kNoSuchDevice);
  const discovery::DiskEntry& figures = row->figures;
  if (const auto refused = refusedName(session, image, figures.drivesize, figures.sizeinbytes)) return *refused;

  if (const auto cancelled = cancelledBeforeStart(session)) return *cancelled;
  std::optional<copyengine::CopyJob> job =
      copyengine::prepareFileSave(session.ports().devices, copyengine::CopyKind::Save, row->deviceName,
                                  figuresOf(figures.bytepersector, figures.sectors), image);
  if (!job) return kExitFailure;  // the system's text has been shown
  session.note("Saving " + row->text + " to " + image);
  return runJob(session, jobclock::JobKind::Save, std::move(*job), copyengine::Direction::DeviceToFile,
                static_cast<std::uint64_t>(figures.sizeinbytes), verifyPlanOfSave(session, image));
}

int restoreImage(const Session& session, const std::string& image, const std::string& target) {
  if (const auto refused = refusedFileOperand(session, image)) return *refused;
  const auto rows = discovery::listDiskRows(session.ports().devices, session.ports().shell);
  const discovery::DiskRow* row = findDiskRow(rows, target, session.naming());
  if (row == nullptr) return session.fail("'" + target + kNoSuchDevice);
  const std::string imageSeen = session.ports().devices.identityOf(image);
  const std::string targetSeen = session.ports().devices.identityOf(row->deviceName);

  // The image is measured as the window's Browse measures it.
  platform::Result<platform::BlockHandlePtr> file = session.ports().devices.open(image, platform::OpenMode::ReadShared);
  platform::Result<std::uint64_t> length = platform::Result<std::uint64_t>::failure(file.error);
  if (file.ok()) {
    length = file.value->length();
    static_cast<void>(file.value->close());  // only measured
  }
  if (!length.ok()) return session.fail(session.ports().devices.systemMessage(length.error));

  const discovery::DiskEntry& figures = row->figures;
  const auto imageBytes = static_cast<std::int64_t>(length.value);
  if (const char* question = copyengine::sizeQuestion(imageBytes, figures.sizeinbytes)) {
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
  std::optional<copyengine::CopyJob> job = copyengine::prepareRestore(
      session.ports().devices, image, row->text, figuresOf(figures.bytepersector, figures.sectors));
  if (!job) return kExitFailure;
  session.note("Restoring " + image + " onto " + row->text);
  // The copy ends with the image when the image is the smaller.
  const std::int64_t total = imageBytes < figures.sizeinbytes ? imageBytes : figures.sizeinbytes;
  return runJob(session, jobclock::JobKind::Restore, std::move(*job), copyengine::Direction::FileToDevice,
                static_cast<std::uint64_t>(total), plan);
}

int saveIso(const Session& session, const std::string& drive, const std::string& iso) {
  if (const auto refused = refusedFileOperand(session, iso)) return *refused;
  const auto rows = discovery::listDiscRows(session.ports().devices);
  const discovery::DiscRow* row = findDiscRow(rows, drive, session.naming());
  if (row == nullptr) return session.fail("'" + drive + kNoSuchDevice);
  const discovery::DiscEntry& figures = row->figures;
  const std::int64_t sizeGb = std::stoll(figures.drivesize);
  if (const auto refused = refusedName(session, iso, sizeGb, figures.sizeinbytes)) return *refused;

  if (const auto cancelled = cancelledBeforeStart(session)) return *cancelled;
  std::optional<copyengine::CopyJob> job =
      copyengine::prepareFileSave(session.ports().devices, copyengine::CopyKind::IsoSave, row->deviceName,
                                  figuresOf(figures.bytepersector, figures.sectors), iso);
  if (!job) return kExitFailure;
  session.note("Saving " + row->text + " to " + iso);
  return runJob(session, jobclock::JobKind::IsoSave, std::move(*job), copyengine::Direction::DeviceToFile,
                static_cast<std::uint64_t>(figures.sizeinbytes), verifyPlanOfSave(session, iso));
}

}  // namespace cli
