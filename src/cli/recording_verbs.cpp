// SPDX-License-Identifier: GPL-3.0-or-later
// `burn` and `erase`: one blocking call of the recording service on a thread of its own, the disc
// out after it, and Ctrl+C handed to the service as the window's close hands it.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <utility>

#include "cli/session.h"
#include "copyengine/size_question.h"
#include "platform/page_texts.h"
#include "recording/disc_check.h"

namespace cli {

namespace {

constexpr const char* kNoSuchRecorder = "' is no recorder listed now. `sektoro-cli list` shows them.";

// Runs job on a thread of its own while this one shows the elapsed time and passes Ctrl+C on.
platform::JobOutcome runService(const Session& session, jobclock::JobKind kind,
                                const std::function<platform::JobOutcome(const platform::CancelToken&)>& job) {
  const auto awake = session.stayAwake(kind);
  platform::CancelToken cancel;
  std::atomic<bool> ended{false};
  platform::JobOutcome outcome;
  // Ctrl+C before the job began keeps it from beginning.
  if (session.console().interrupted()) cancel.request();
  std::thread worker([&]() {
    outcome = job(cancel);
    ended.store(true);
  });
  const auto started = std::chrono::steady_clock::now();
  ProgressLine line(session.console(), session.progressMode(), 0);
  while (!ended.load()) {
    if (session.console().interrupted() && !cancel.requested()) cancel.request();
    line.update(0, std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  worker.join();
  line.finish();
  return outcome;
}

int reportOutcome(const Session& session, const platform::JobOutcome& outcome, const char* done) {
  switch (outcome.end) {
    case platform::JobEnd::Done:
      session.note(done);
      return kExitSuccess;
    case platform::JobEnd::Cancelled:
      session.console().writeError("Cancelled.\n");
      return kExitCancelled;
    case platform::JobEnd::Failed:
      break;
  }
  return session.fail(outcome.text);
}

}  // namespace

int burnIso(const Session& session, const std::string& iso, const std::string& recorder) {
  if (namesADevice(iso)) {
    session.console().writeError("'" + iso + "' names a device, not a file: give the path of an ISO file.\n");
    return kExitUsage;
  }
  const auto rows = discovery::listRecorderRows(session.ports().recording, kClientName);
  const discovery::RecorderRow* row = findRecorderRow(rows, recorder);
  if (row == nullptr) return session.fail("'" + recorder + kNoSuchRecorder);
  const std::string isoSeen = session.ports().devices.identityOf(iso);

  platform::Result<platform::BlockHandlePtr> file = session.ports().devices.open(iso, platform::OpenMode::ReadShared);
  platform::Result<std::uint64_t> length = platform::Result<std::uint64_t>::failure(file.error);
  if (file.ok()) {
    length = file.value->length();
    static_cast<void>(file.value->close());  // only measured
  }
  if (!length.ok()) return session.fail(session.ports().devices.systemMessage(length.error));
  // The window's "Select Disc!": a recorder without a medium it can write.
  if (row->figures.sectors == 0) return session.fail("There is no disc to write in " + row->text + ".");
  if (static_cast<std::int64_t>(length.value) > row->figures.freebytes) {
    if (const int answer = session.ask(copyengine::kSourceBigger); answer != kExitSuccess) return answer;
    // The answer was about this ISO: one replaced while it was asked burns nothing.
    if (session.ports().devices.identityOf(iso) != isoSeen) return session.fail(platform::kChangedWhileAsked);
  }

  session.note("Burning " + iso + " onto the disc in " + row->text);
  platform::RecordingService& service = session.ports().recording;
  const bool verify = session.options().verify;
  // A service that checks inside its write is told before it; any other is read back after it.
  const bool inService = service.verifiesWhileWriting();
  const platform::BurnRequest request{row->figures.uniqueid, iso, kClientName, verify && inService};
  std::string notice;
  bool differs = false;  // the verify found the disc different (exit 4), not a read refused
  const platform::JobOutcome outcome =
      runService(session, jobclock::JobKind::Burn, [&](const platform::CancelToken& cancel) {
        platform::JobOutcome burnt = service.burn(request, cancel);
        if (verify && !inService && burnt.end == platform::JobEnd::Done) {
          recording::DiscCheck check(service, session.ports().devices, session.ports().hashing, request);
          recording::DiscVerdict verdict = recording::runDiscCheck(check, cancel);
          notice = std::move(verdict.notice);
          differs = verdict.differs;
          burnt = verdict.outcome;
        }
        // The disc comes out whatever became of the burn.
        static_cast<void>(service.eject(request.recorderId, request.clientName));
        return burnt;
      });
  // Asked for and not done: said even with --quiet.
  if (!notice.empty()) session.console().writeError(notice + "\n");
  const bool verified = verify && notice.empty();
  int code = reportOutcome(session, outcome, verified ? "The disc is written and verified." : "The disc is written.");
  if (code == kExitFailure && differs) code = kExitVerifyMismatch;
  session.shutdownIfAsked();
  return code;
}

int eraseDisc(const Session& session, const std::string& recorder) {
  const auto rows = discovery::listRecorderRows(session.ports().recording, kClientName);
  const discovery::RecorderRow* row = findRecorderRow(rows, recorder);
  if (row == nullptr) return session.fail("'" + recorder + kNoSuchRecorder);

  session.note("Erasing the disc in " + row->text);
  const platform::EraseRequest request{row->figures.uniqueid, kClientName};
  const platform::JobOutcome outcome =
      runService(session, jobclock::JobKind::Erase, [&](const platform::CancelToken& cancel) {
        platform::JobOutcome erased = session.ports().recording.erase(request, cancel);
        static_cast<void>(session.ports().recording.eject(request.recorderId, request.clientName));
        return erased;
      });
  return reportOutcome(session, outcome, "The disc is erased.");
}

}  // namespace cli
